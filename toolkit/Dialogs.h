// Message boxes and file dialogs, behind an interface so that tests can script the answers.
#pragma once

#include <QString>

#include <optional>

namespace toolkit {

struct FileDialogRequest;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // An information box with an OK button, modal to the whole program and owned by no window.
    // An empty title shows as "信息：".
    virtual void message(const QString& text, const QString& title = QString()) = 0;
    // The same box with the exclamation icon, for a warning.
    virtual void warning(const QString& text, const QString& title = QString()) = 0;

    // A question with Yes and No and a question-mark icon, modal to the whole program and owned
    // by no window. True only for Yes.
    virtual bool question(const QString& text, const QString& title) = 0;

    // An open or save dialog, modal to the whole program. The full path of the file the user
    // confirmed, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFile(const FileDialogRequest& request) = 0;
};

// The caption a message box gets when the caller gives none.
inline const QString kDefaultMessageTitle = QStringLiteral("信息：");

// Real dialogs on screen.
class QtDialogs : public Dialogs {
public:
    void message(const QString& text, const QString& title = QString()) override;
    void warning(const QString& text, const QString& title = QString()) override;
    bool question(const QString& text, const QString& title) override;
    std::optional<QString> chooseFile(const FileDialogRequest& request) override;
};

} // namespace toolkit
