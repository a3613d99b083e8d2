// Dialogs for tests: records every message box and file dialog the program asks for instead of
// showing it, and gives the scripted answers.
#pragma once

#include "toolkit/CommonDlg.h"
#include "toolkit/Dialogs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

    bool question(const QString& text, const QString& title) override {
        questions.append(Message{text, title});
        return answerYes;
    }

    std::optional<QString> chooseFile(const toolkit::FileDialogRequest& request) override {
        fileRequests.append(request);
        if (onFileDialog)
            onFileDialog(request);
        if (fileAnswers.isEmpty())
            return std::nullopt;
        return fileAnswers.takeFirst();
    }

    // Every message(text, title) and warning(text, title) call, oldest first, with the arguments
    // as given.
    QList<Message> messages;
    // Called after each box is recorded, while the caller waits for the answer.
    std::function<void()> onMessage;
    // Every question, oldest first; each is answered Yes when answerYes is set, else No.
    QList<Message> questions;
    bool answerYes = true;
    // Every file dialog asked for, oldest first; each takes the next answer (a path, or nothing
    // for Cancel), and Cancel once none is left.
    QList<toolkit::FileDialogRequest> fileRequests;
    QList<std::optional<QString>> fileAnswers;
    // Runs while a file dialog is up (a test that changes files meanwhile).
    std::function<void(const toolkit::FileDialogRequest&)> onFileDialog;
};

} // namespace fakes
