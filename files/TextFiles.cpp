// Text import and export through the form's file dialogs.
#include "files/TextFiles.h"

#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TextFile.h"

#include <QDir>
#include <QSaveFile>

namespace files {
namespace {

// Each filter is pairs of a description and a pattern, all joined by "|"; the export filter below
// differs only in the description of the log entry.
const QString kImportFilter = QStringLiteral(
    "Lirvane-TXT|*.txt|Lirvane记录文本-log|*.log|Lirvane-dic|*.dic|Lirvane-bat|*.bat|Lirvane-ini|"
    "*.ini|Lirvane-inf|*.inf|Lirvane层叠样式表-css|*.css");
const QString kExportFilter = QStringLiteral(
    "Lirvane-TXT|*.txt|Lirvane-log|*.log|Lirvane-dic|*.dic|Lirvane-bat|*.bat|Lirvane-ini|*.ini|"
    "Lirvane-inf|*.inf|Lirvane层叠样式表-css|*.css");
const QString kTextExtensions = QStringLiteral(".txt|.log|.dic|.bat|.ini|.inf|.css");

// The settings both text dialogs share; the callers set the kind, title and filter themselves.
void FormTextDialog(toolkit::CommonDlg& dialog) {
    dialog.initialFilter = 0;
    dialog.defaultExtension = kTextExtensions;
    dialog.fileMustExist = true;
    dialog.pathMustExist = true;
    dialog.promptBeforeOverwriting = true;
    dialog.promptToCreate = false;
    dialog.keepCurrentDirectory = false;
}

// Every message says the text box is unchanged, which holds because ImportText returns before
// setContent on any error. The size limit is shown in whole MB by integer division, so a limit of
// 10.5 MB would read as 10.
QString ImportFailure(toolkit::TextFileError error, const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    switch (error) {
    case toolkit::TextFileError::NotFound:
        return QStringLiteral("找不到文件“%1”，文本框的内容没有改变。").arg(name);
    case toolkit::TextFileError::NotRegular:
        return QStringLiteral(
                   "“%1”不是普通文件（可能是文件夹或设备），无法导入，文本框的内容没有改变。")
            .arg(name);
    case toolkit::TextFileError::Unreadable:
        return QStringLiteral("无法读取文件“%1”，请检查读取权限。文本框的内容没有改变。").arg(name);
    case toolkit::TextFileError::TooLarge:
        return QStringLiteral(
                   "文件“%1”太大，无法导入：最多可导入 %2 MB 的文本。文本框的内容没有改变。")
            .arg(name)
            .arg(toolkit::kMaxTextFileBytes / (1024 * 1024));
    }
    // An error value that no case matches gives an empty message.
    return {};
}

} // namespace

void FormImportDialog(toolkit::CommonDlg& 导入文本) {
    导入文本.kind = toolkit::CommonDlg::Kind::Open;
    导入文本.title = QStringLiteral("请选择 Lirvane TXT文件位置：");
    导入文本.filter = kImportFilter;
    FormTextDialog(导入文本);
}

void FormExportDialog(toolkit::CommonDlg& 导出文本) {
    导出文本.kind = toolkit::CommonDlg::Kind::Save;
    导出文本.title = QStringLiteral("请选择 Lirvane 文本保存位置：");
    导出文本.filter = kExportFilter;
    FormTextDialog(导出文本);
}

void ImportText(toolkit::EditBox& 文本, toolkit::CommonDlg& 导入文本, toolkit::Dialogs& dialogs) {
    if (!导入文本.Run(dialogs))
        return;
    // Either the file's decoded text or the reason it could not be read.
    const auto text = toolkit::ReadTextFile(导入文本.fileName);
    if (const auto* error = std::get_if<toolkit::TextFileError>(&text)) {
        dialogs.message(ImportFailure(*error, 导入文本.fileName), kFilesMessageTitle);
        return;
    }
    文本.setContent(std::get<QString>(text));
}

void ExportText(const toolkit::EditBox& 文本, toolkit::CommonDlg& 导出文本,
                toolkit::Dialogs& dialogs) {
    if (!导出文本.Run(dialogs))
        return;
    // The header and footer are encoded with the content in one pass, so the whole file is a
    // single GBK run.
    const QByteArray bytes = toolkit::ToAnsi(kExportHeader + 文本.content() + kExportFooter);
    QString error;
    // The reason WriteFileBytes reports is shown after the file name; the old file is untouched
    // because the write only replaces it on commit.
    if (!WriteFileBytes(导出文本.fileName, bytes, &error)) {
        dialogs.message(QStringLiteral("无法导出文本到“%1”：%2\n原有的文件没有改动。")
                            .arg(QDir::toNativeSeparators(导出文本.fileName), error),
                        kFilesMessageTitle);
    }
}

bool WriteFileBytes(const QString& fileName, const QByteArray& bytes, QString* error) {
    // Stores the reason only when the caller asked for one and always yields false, so each
    // failure path is one return.
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("no file name"));
    // Written beside the file under another name and renamed over it once complete.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting, so the write's own error is the one reported.
        const QString reason = file.errorString();
        // Discards the partial copy so the later commit cannot replace the target.
        file.cancelWriting();
        return fail(reason);
    }
    // The rename over the target happens here; if it fails, the target stays as it was.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace files
