// The reading components of the main window, built directly for tests, with the status rules bound
// to the text box as the window binds them.
#pragma once

#include "fakes/ScriptedDialogs.h"
#include "reading/ReadingControl.h"
#include "reading/Status.h"
#include "toolkit/Components.h"

#include <QObject>

#include <QList>

namespace testing {

struct ReadingForm {
    toolkit::EditBox 文本;
    toolkit::ComboBox 助手;
    toolkit::Button 朗读;
    toolkit::Button 停止;
    toolkit::Label 标签1;
    toolkit::SliderBar 速度;

    reading::ReadingControls reading{文本, 助手, 朗读, 停止, 标签1};
    reading::StatusControls status{标签1, 朗读, 停止, 文本, 速度};

    ReadingForm() {
        停止.setEnabled(false);
        标签1.setCaption(QStringLiteral("请输入需要阅读的文字"));
        速度.setRange(1, 50);
        速度.setPosition(25);
        QObject::connect(&文本, &toolkit::EditBox::contentChanged,
                         [this] { reading::RefreshStatus(status); });
    }

    bool isReading() const { return !朗读.isEnabled() && 停止.isEnabled(); }
    bool isIdle() const { return 朗读.isEnabled() && !停止.isEnabled(); }
};

// Records each message box, and what the status line and the text box showed behind it.
class SnapshotDialogs : public fakes::ScriptedDialogs {
public:
    struct Behind {
        QString caption;
        QString content;
    };

    explicit SnapshotDialogs(const ReadingForm& form) : form_(form) {}

    void message(const QString& text, const QString& title = QString()) override {
        behind.append(Behind{form_.标签1.caption(), form_.文本.content()});
        ScriptedDialogs::message(text, title);
    }

    QList<Behind> behind;

private:
    const ReadingForm& form_;
};

} // namespace testing
