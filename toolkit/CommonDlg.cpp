// The file dialog component: its properties turned into a request for the platform dialog.
#include "toolkit/CommonDlg.h"

#include "toolkit/Dialogs.h"

namespace toolkit {

// Trailing bars are chopped first so that "a|*.x|" does not leave an empty item, then the parts
// are read two at a time; an odd last description has no pattern and is dropped by the loop bound.
// Example: "Text|*.txt;*.log|All|" gives the parts Text, *.txt;*.log, All and one filter, "Text
// (*.txt *.log)".
QStringList NameFiltersOf(const QString& filter) {
    QString items = filter.trimmed();
    while (items.endsWith(QLatin1Char('|')))
        items.chop(1);
    const QStringList parts = items.split(QLatin1Char('|'));
    QStringList nameFilters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts[i + 1].trimmed();
        if (pattern.isEmpty())
            continue;
        // Qt reads the patterns from the parentheses; several are separated by blanks there.
        QString patterns = pattern;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        nameFilters.append(QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns));
    }
    return nameFilters;
}

FileDialogRequest CommonDlg::Request() const {
    FileDialogRequest request;
    request.save = kind == Kind::Save;
    request.title = title;
    request.nameFilters = NameFiltersOf(filter);
    // An index outside the filters falls back to 0, also when there are no filters at all.
    request.selectedFilter =
        initialFilter >= 0 && initialFilter < request.nameFilters.size() ? initialFilter : 0;
    request.directory = initialDirectory;
    request.fileName = fileName;
    // Only the first of several extensions counts, without its dot: ".txt|.log" gives "txt".
    QString suffix = defaultExtension.section(QLatin1Char('|'), 0, 0).trimmed();
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    request.defaultSuffix = suffix;
    request.fileMustExist = fileMustExist && kind == Kind::Open;
    request.confirmOverwrite = promptBeforeOverwriting && kind == Kind::Save;
    return request;
}

bool CommonDlg::Run(Dialogs& dialogs) {
    const std::optional<QString> chosen = dialogs.chooseFile(Request());
    // An empty answer counts as a cancel, and fileName keeps its value.
    if (!chosen || chosen->isEmpty())
        return false;
    fileName = *chosen;
    return true;
}

} // namespace toolkit
