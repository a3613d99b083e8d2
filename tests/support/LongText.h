// Long texts for the text box's tests and benchmarks, and the processor time they cost.
#pragma once

#include <QString>

#include <ctime>

namespace testing {

// `characters` characters of repeated `unit`.
inline QString Repeated(const QString& unit, qsizetype characters) {
    QString text;
    text.reserve(characters);
    while (text.size() < characters)
        text += unit;
    text.truncate(characters);
    return text;
}

// Processor time of `clock` (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID) in milliseconds:
// not inflated by other work on the machine.
inline double ProcessorMilliseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace testing
