// An optical drive for tests: records the tray commands and answers with a chosen result.
#pragma once

#include "toolkit/DiscDrive.h"

#include <QStringList>

namespace fakes {

class FakeDiscDrive : public toolkit::DiscDrive {
public:
    Result OpenTray() override {
        commands << QStringLiteral("open");
        return answer;
    }
    Result CloseTray() override {
        commands << QStringLiteral("close");
        return answer;
    }

    // "open" and "close", in the order asked.
    QStringList commands;
    Result answer = Result::Done;
};

} // namespace fakes
