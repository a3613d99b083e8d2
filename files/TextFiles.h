// Text import and export: 按钮1 ("导 入 外 部 文 本") replaces the content of 文本 with a file's
// text, 按钮9 ("导出文本") writes the content, framed by a header and a footer, into a file.
//
// Files are read in their own encoding when they carry a byte-order mark or are UTF-8, as GBK
// otherwise, and written in GBK (GB18030 for characters GBK lacks), so nothing typed is lost.
// Failures leave the text box and the files on disk as they were and say why in a message box.
#pragma once

#include <QByteArray>
#include <QString>

namespace toolkit {
class CommonDlg;
class Dialogs;
class EditBox;
} // namespace toolkit

namespace files {

inline const QString kExportHeader = QStringLiteral("谢谢您使用 Lirvane V1.2！\r\n\r\n");
// The address users write to with their suggestions.
inline const QString kAuthorEmail = QStringLiteral("lirvane@example.org");
inline const QString kExportFooter =
    QStringLiteral("\r\n\r\n欢迎您为本程序提出意见！\r\n作者E-mail：") + kAuthorEmail;

// The caption of the program's own messages about files.
inline const QString kFilesMessageTitle = QStringLiteral("Lirvane提示您：");

// The form's dialogs 导入文本 (open) and 导出文本 (save).
void FormImportDialog(toolkit::CommonDlg& 导入文本);
void FormExportDialog(toolkit::CommonDlg& 导出文本);

// Click of 按钮1: runs 导入文本 and puts the confirmed file's text into 文本. Cancel changes
// nothing; a file that cannot be read (missing, not a regular file, no permission, too large)
// leaves 文本 as it was and is explained in a message box. No file is kept open.
void ImportText(toolkit::EditBox& 文本, toolkit::CommonDlg& 导入文本, toolkit::Dialogs& dialogs);

// Click of 按钮9: runs 导出文本 and writes kExportHeader + content + kExportFooter as GBK bytes to
// the confirmed file. Cancel writes nothing; a failed write keeps the old file and is explained.
void ExportText(const toolkit::EditBox& 文本, toolkit::CommonDlg& 导出文本,
                toolkit::Dialogs& dialogs);

// Writes `bytes` into the file `fileName`, replacing it as a whole only once everything is written:
// an existing file is never left truncated or half written. False for an empty name or a failure,
// with the reason in `error` when given.
bool WriteFileBytes(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

} // namespace files
