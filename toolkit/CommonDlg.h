// The file dialog component: an open or save dialog with the form's properties, run through the
// program's Dialogs so that tests can answer it.
#pragma once

#include "toolkit/Components.h"

#include <QString>
#include <QStringList>

namespace toolkit {

class Dialogs;

// What a file dialog is asked to show, in the terms of the platform dialog.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QStringList nameFilters; // "Lirvane-TXT (*.txt)", in the filter's order
    int selectedFilter = 0;  // index into nameFilters
    QString directory;       // empty: the platform's default, or the folder of fileName
    QString fileName;        // shown when the dialog opens; empty for none
    QString defaultSuffix;   // appended to a name typed without one ("txt"); empty for none
    bool fileMustExist = false;
    bool confirmOverwrite = false;
};

class CommonDlg : public HiddenComponent {
    Q_OBJECT
public:
    enum class Kind { Open, Save };

    explicit CommonDlg(QObject* parent = nullptr) : HiddenComponent(parent) {}

    Kind kind = Kind::Open;
    QString title;
    // Pairs of a description and a file pattern, each item separated by "|":
    // "Lirvane-TXT|*.txt|Lirvane-log|*.log". Trailing blanks and bars are ignored.
    QString filter;
    int initialFilter = 0; // 0-based pair index; a negative or too large value selects the first
    QString initialDirectory;
    // One extension or several separated by "|" (".txt|.log"); the first one is appended to a
    // name typed without an extension.
    QString defaultExtension;
    // In: the name shown when the dialog opens. Out: the full path the user confirmed.
    QString fileName;
    bool fileMustExist = false; // open dialogs only: a save dialog names files that may not exist
    bool pathMustExist = true;
    bool promptBeforeOverwriting = false;
    bool promptToCreate = false;
    bool keepCurrentDirectory = false;

    // Shows the dialog, modal; true when the user confirmed a file, whose full path is then the
    // file name. On cancel everything stays as it was.
    bool Run(Dialogs& dialogs);

    // The request Run hands to the dialogs.
    FileDialogRequest Request() const;
};

// The filter text as the dialog's name filters: "a|*.x|b|*.y" gives "a (*.x)", "b (*.y)". A
// description without a pattern is dropped.
QStringList NameFiltersOf(const QString& filter);

} // namespace toolkit
