// Message boxes and file dialogs on screen.
#include "toolkit/Dialogs.h"

#include "toolkit/CommonDlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace toolkit {
namespace {

// "Lirvane-MP3 (*.mp3)" gives "mp3"; a filter without a plain extension gives "".
QString SuffixOfNameFilter(const QString& nameFilter) {
    // The pattern takes the first "(*.ext" that is followed by a blank or ")". For example, "Text
    // (*.txt *.log)" gives "txt", while "All (*)" and "(*.tar.gz)" give "".
    static const QRegularExpression kFirstPattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)[ )]"));
    const QRegularExpressionMatch match = kFirstPattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

namespace {

// No parent: the box belongs to no window, and it blocks the whole program until answered.
void ShowBox(QMessageBox::Icon icon, const QString& text, const QString& title) {
    // Plain-text format shows any markup in `text` literally. An empty title falls back to
    // kDefaultMessageTitle.
    QMessageBox box(icon, title.isEmpty() ? kDefaultMessageTitle : title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void QtDialogs::message(const QString& text, const QString& title) {
    ShowBox(QMessageBox::NoIcon, text, title);
}

void QtDialogs::warning(const QString& text, const QString& title) {
    ShowBox(QMessageBox::Warning, text, title);
}

bool QtDialogs::question(const QString& text, const QString& title) {
    // The box has no icon-free path: Yes and No are its only buttons. Yes is the default, so Enter
    // answers Yes.
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? kDefaultMessageTitle : title, text,
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtDialogs::chooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(nullptr, request.title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The option is the inverse of the request's flag: confirmOverwrite false turns the overwrite
    // prompt off.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setNameFilters(request.nameFilters);
    // An index outside the filter list is ignored, and the dialog keeps its own initial filter.
    if (request.selectedFilter >= 0 && request.selectedFilter < request.nameFilters.size())
        dialog.selectNameFilter(request.nameFilters[request.selectedFilter]);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.save) {
        // A name typed without an extension takes the one of the file type chosen.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &request](const QString& nameFilter) {
                             const QString suffix = SuffixOfNameFilter(nameFilter);
                             // A filter without a plain extension, such as "All (*)", restores the
                             // request's own default suffix instead of clearing it.
                             dialog.setDefaultSuffix(suffix.isEmpty() ? request.defaultSuffix
                                                                      : suffix);
                         });
    }
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancelling, or accepting with nothing selected, both give nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first selected file counts. A relative selection is turned into an absolute path.
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

} // namespace toolkit
