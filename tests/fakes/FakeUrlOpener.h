// A URL opener for tests: records every address it is asked to open instead of opening it.
#pragma once

#include "toolkit/UrlOpener.h"

#include <QList>
#include <QUrl>

namespace fakes {

class FakeUrlOpener : public toolkit::UrlOpener {
public:
    void Open(const QUrl& address) override { opened.append(address); }

    // Every address asked for, oldest first.
    QList<QUrl> opened;
};

} // namespace fakes
