// The program's exit routine: named steps that run once, in the order they were registered.
//
// Registered at program start before the first window is loaded, it runs whenever the program
// ends: after the message loop, or early when a second copy stops at once.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace app {

class ExitRoutine {
public:
    ExitRoutine() = default;
    // Runs the steps if Run() has not done so yet.
    ~ExitRoutine() { Run(); }
    ExitRoutine(const ExitRoutine&) = delete;
    ExitRoutine& operator=(const ExitRoutine&) = delete;

    void Register(QString name, std::function<void()> step) {
        steps_.push_back({std::move(name), std::move(step)});
    }

    // Called after each step with its name; lets a caller follow the teardown.
    void SetStepObserver(std::function<void(const QString&)> observer) {
        observer_ = std::move(observer);
    }

    // Runs every step once, in order. Later calls do nothing.
    void Run() {
        if (ran_) {
            return;
        }
        ran_ = true;
        for (const auto& [name, step] : steps_) {
            step();
            if (observer_) {
                observer_(name);
            }
        }
    }

    QStringList StepNames() const {
        QStringList names;
        for (const auto& step : steps_) {
            names << step.first;
        }
        return names;
    }

private:
    std::vector<std::pair<QString, std::function<void()>>> steps_;
    std::function<void(const QString&)> observer_;
    bool ran_ = false;
};

} // namespace app
