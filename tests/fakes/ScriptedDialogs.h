// Dialogs for tests: records every message box the program asks for instead of showing it.
#pragma once

#include "toolkit/Dialogs.h"

#include <QList>
#include <QString>

#include <functional>

namespace fakes {

class ScriptedDialogs : public toolkit::Dialogs {
public:
    struct Message {
        QString text;
        QString title;
        bool warning = false; // shown with the exclamation icon

        bool operator==(const Message&) const = default;
    };

    void message(const QString& text, const QString& title = QString()) override {
        messages.append(Message{text, title});
        if (onMessage)
            onMessage();
    }
    void warning(const QString& text, const QString& title = QString()) override {
        messages.append(Message{text, title, true});
        if (onMessage)
            onMessage();
    }

    // Every message(text, title) and warning(text, title) call, oldest first, with the arguments
    // as given.
    QList<Message> messages;
    // Called after each box is recorded, while the caller waits for the answer.
    std::function<void()> onMessage;
};

} // namespace fakes
