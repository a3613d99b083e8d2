// Dialogs for tests: records every message box the program asks for instead of showing it.
#pragma once

#include "toolkit/Dialogs.h"

#include <QList>
#include <QString>

namespace fakes {

class ScriptedDialogs : public toolkit::Dialogs {
public:
    struct Message {
        QString text;
        QString title;

        bool operator==(const Message&) const = default;
    };

    void message(const QString& text, const QString& title = QString()) override {
        messages.append(Message{text, title});
    }

    // Every message(text, title) call, oldest first, with the arguments as given.
    QList<Message> messages;
};

} // namespace fakes
