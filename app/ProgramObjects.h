// The program-wide objects: created at program start before any window, released by the exit
// routine after the main window is gone.
#pragma once

#include "app/ExitRoutine.h"
#include "app/SingleInstance.h"
#include "app/Theme.h"
#include "app/TrayIconRecord.h"
#include "speech/TextToSpeech.h"

#include <memory>

namespace app {

// Created in the order of the members, except the theme, which comes after the exit routine is
// registered.
struct ProgramObjects {
    std::unique_ptr<speech::ETextToSpeech> speech;
    std::unique_ptr<TrayIconRecord> trayIconRecord;
    std::unique_ptr<SingleInstanceGuard> singleInstanceGuard;
    std::unique_ptr<Theme> theme;
};

// Registers the teardown of `objects` in its fixed order: free the theme data, Destroy the speech
// object and release it, free the tray record, destroy the single-instance guard.
inline void RegisterExitSteps(ExitRoutine& exitRoutine, ProgramObjects& objects) {
    exitRoutine.Register(QStringLiteral("theme"), [&objects] { objects.theme.reset(); });
    exitRoutine.Register(QStringLiteral("speech"), [&objects] {
        if (objects.speech) {
            objects.speech->Destroy();
        }
        objects.speech.reset();
    });
    exitRoutine.Register(QStringLiteral("tray record"),
                         [&objects] { objects.trayIconRecord.reset(); });
    exitRoutine.Register(QStringLiteral("single-instance guard"),
                         [&objects] { objects.singleInstanceGuard.reset(); });
}

} // namespace app
