#!/usr/bin/python3
"""Drives a running Lirvane window over the accessibility bus, as a screen reader user would.

    drive_window.py first  TEXT   types TEXT, moves the speed slider one step left of the
                                  fastest end, starts reading, and prints that slider position
    drive_window.py second TEXT   checks that the slider came back one step left of the fastest
                                  end and that 还原内容 brings TEXT back

Exits 0 when every step worked, 1 with one line on standard error otherwise.
"""
import sys
import time

import pyatspi


def fail(message):
    print("drive_window: " + message, file=sys.stderr)
    sys.exit(1)


def find_application(name, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    fail("no application %r on the accessibility bus" % name)


def find(root, name, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = pyatspi.findDescendant(root, lambda node: node is not None and node.name == name)
        if found is not None:
            return found
        time.sleep(0.2)
    fail("no control named %r" % name)


def wait_for(condition, what, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    fail(what)


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    action.doAction(0)


def text_of(node):
    text = node.queryText()
    return text.getText(0, -1)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("first", "second"):
        fail("usage: drive_window.py first|second TEXT")
    step, wanted = sys.argv[1], sys.argv[2]
    app = find_application("Lirvane")
    box = find(app, "朗读内容")
    slider = find(app, "朗读速度").queryValue()
    one_below_fastest = slider.maximumValue - 1

    if step == "first":
        box.queryEditableText().setTextContents(wanted)
        wait_for(lambda: text_of(box) == wanted, "the text box did not take the text")
        slider.currentValue = one_below_fastest
        wait_for(lambda: slider.currentValue == one_below_fastest, "the slider did not move")
        press(find(app, "开始朗读"))
        print(int(one_below_fastest))
    else:
        if slider.currentValue != one_below_fastest:
            fail("the slider came back at %s, not %s" % (slider.currentValue, one_below_fastest))
        press(find(app, "还原内容"))
        wait_for(lambda: text_of(box) == wanted,
                 "还原内容 brought back %r, not %r" % (text_of(box), wanted))


if __name__ == "__main__":
    main()
