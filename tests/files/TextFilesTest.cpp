// Text import and export through the form's dialogs, against files of every kind a user may pick.
#include "files/TextFiles.h"
#include "fakes/ScriptedDialogs.h"
#include "speech/FileSizeLimit.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBefore = QStringLiteral("the user's text");

// Builds the bytes of a UTF-16 file with its byte order mark, then each 16-bit unit as two bytes,
// so a character outside the BMP comes out as its surrogate pair; 'A' (U+0041) gives 41 00
// little-endian and 00 41 big-endian.
QByteArray Utf16(const QString& text, bool littleEndian) {
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

// True only when the file opens (truncated if it existed) and every byte is written.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A failed read yields a marker instead of empty bytes, so it can never match an expected empty
// file.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TextFilesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row: new scripted dialogs, the box refilled
    // with kBefore, both dialogs set up as the form sets them, and their remembered file names
    // cleared so no row sees the previous row's path.
    void init() {
        dialogs = fakes::ScriptedDialogs();
        文本.setContent(kBefore);
        files::FormImportDialog(导入文本);
        files::FormExportDialog(导出文本);
        导入文本.fileName.clear();
        导出文本.fileName.clear();
    }

    // Each kind of file the user may choose: what the text box holds afterwards, and the start
    // of the message that explains a refusal ("" for none).
    void importText_data() {
        // "kind" picks how importText prepares the chosen path; "bytes" is written to it for plain
        // files.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        const QString 中文 = QStringLiteral("中文 text\r\n");
        // The rows expect these bytes to import as the string 中文 above.
        const QByteArray gbk("\xD6\xD0\xCE\xC4 text\r\n");
        QTest::newRow("empty") << "file" << QByteArray() << ""
                               << "";
        QTest::newRow("GBK") << "file" << gbk << 中文 << "";
        // Content stops at a 0x1A or 0x00 byte, so "more" is never expected in the box.
        QTest::newRow("GBK with 0x1A") << "file" << gbk + "\x1A" + "more" << 中文 << "";
        QTest::newRow("GBK with 0x00")
            << "file" << gbk + QByteArray(1, '\0') + "more" << 中文 << "";
        // A lead byte cut off by 0x00 adds nothing, while one cut off by the end of the file adds
        // a single U+FFFD.
        QTest::newRow("lead byte followed by 0x00")
            << "file" << gbk + QByteArray("\xCE\0\xCE\xC4", 4) << 中文 << "";
        QTest::newRow("lead byte at the very end")
            << "file" << gbk + "\xCE" << 中文 + u'\uFFFD' << "";
        QTest::newRow("UTF-8 without BOM") << "file" << 中文.toUtf8() << 中文 << "";
        QTest::newRow("UTF-8 with BOM") << "file"
                                        << "\xEF\xBB\xBF" + 中文.toUtf8() << 中文 << "";
        QTest::newRow("UTF-16 LE with BOM") << "file" << Utf16(中文, true) << 中文 << "";
        QTest::newRow("UTF-16 BE with BOM") << "file" << Utf16(中文, false) << 中文 << "";
        QTest::newRow("read-only") << "read-only" << gbk << 中文 << "";
        QTest::newRow("second import of the same file") << "twice" << gbk << 中文 << "";
        QTest::newRow("missing") << "missing" << QByteArray() << kBefore << "找不到文件";
        QTest::newRow("no read permission") << "unreadable" << gbk << kBefore << "无法读取文件";
        // For these rows the message only has to start with an opening quote, that is with the
        // quoted path.
        QTest::newRow("FIFO") << "fifo" << QByteArray() << kBefore << "“";
        QTest::newRow("directory") << "directory" << QByteArray() << kBefore << "“";
        QTest::newRow("device") << "device" << QByteArray() << kBefore << "“";
        QTest::newRow("too large") << "too large" << QByteArray() << kBefore << "文件“";
        // Cancelling leaves both the box and the remembered file name as they were.
        QTest::newRow("cancel") << "cancel" << gbk << kBefore << "";
    }
    void importText() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, content);
        QFETCH(QString, message);
        // Every row uses the same name; cleanup empties the folder between rows.
        QString path = dir.filePath("import.txt");
        if (kind == "fifo") {
            // mkfifo returns 0 on success; nothing ever writes to the FIFO, so a plain read would
            // wait.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "directory") {
            QVERIFY(QDir(dir.path()).mkdir("import.txt"));
        } else if (kind == "device") {
            // /dev/zero never reaches an end of file.
            path = "/dev/zero";
        } else if (kind == "too large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the limit is enough to be refused.
            QVERIFY(file.resize(toolkit::kMaxTextFileBytes + 1)); // sparse: takes no room
        } else if (kind != "missing") {
            QVERIFY(WriteBytes(path, bytes));
        }
        if (kind == "read-only") {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
        }
        if (kind == "unreadable") {
            // With only owner write, opening for reading fails except for a user like root, for
            // whom the row is skipped.
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
            if (QFile(path).open(QIODevice::ReadOnly)) {
                QSKIP("this user reads files without read permission (root)");
            }
        }
        // fileAnswers answers the file dialogs in order, and nullopt stands for Cancel.
        dialogs.fileAnswers = {kind == "cancel" ? std::nullopt : std::optional<QString>(path)};
        // The first import uses the first answer and the box is reset, so the second import must
        // read the same file again and fill the box anew.
        if (kind == "twice") {
            dialogs.fileAnswers.append(path);
            files::ImportText(文本, 导入文本, dialogs);
            文本.setContent(kBefore);
        }

        files::ImportText(文本, 导入文本, dialogs);

        QCOMPARE(文本.content(), content);
        QCOMPARE(dialogs.fileRequests.last().title, QString("请选择 Lirvane TXT文件位置："));
        QCOMPARE(dialogs.fileRequests.last().save, false);
        if (message.isEmpty()) {
            QCOMPARE(dialogs.messages.size(), 0);
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            // The message must both start with the expected text and name the path in native form.
            QVERIFY2(dialogs.messages[0].text.startsWith(message) &&
                         dialogs.messages[0].text.contains(QDir::toNativeSeparators(path)),
                     qPrintable(dialogs.messages[0].text));
            QCOMPARE(dialogs.messages[0].title, files::kFilesMessageTitle);
        }
        if (kind == "too large") {
            // Integer division gives whole megabytes; a limit of 10 MiB plus a few bytes would
            // still show "10 MB".
            QVERIFY(dialogs.messages[0].text.contains(
                QString::number(toolkit::kMaxTextFileBytes / (1024 * 1024)) + " MB"));
        }
        // The next dialog opens on the path confirmed last.
        QCOMPARE(导入文本.fileName, kind == "cancel" ? QString() : path);
    }

    // An empty box gives the header immediately followed by the footer, in GBK.
    void exportEmptyBox() {
        文本.setContent(QString());
        const QString path = dir.filePath("empty.txt");
        dialogs.fileAnswers = {path};
        files::ExportText(文本, 导出文本, dialogs);
        // The file holds exactly the header and footer converted with ToAnsi, and nothing between
        // them.
        QCOMPARE(ReadBytes(path), toolkit::ToAnsi(files::kExportHeader + files::kExportFooter));
        QVERIFY(ReadBytes(path).startsWith("\xD0\xBB\xD0\xBB")); // 谢谢 in GBK
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(dialogs.fileRequests[0].save, true);
        QCOMPARE(dialogs.fileRequests[0].title, QString("请选择 Lirvane 文本保存位置："));
        QCOMPARE(dialogs.fileRequests[0].fileMustExist, false);
    }

    // Characters GBK lacks survive an export and an import of the file, also over the file
    // that the last import came from.
    void exportRoundTrip() {
        // Two characters outside the BMP, a combining-free Latin letter and the euro sign, next to
        // Chinese and a CRLF, so GBK alone could not carry the text.
        const QString text = QStringLiteral("中文 \U00020000 \U0001F600 \u1E3F € English\r\nline");
        const QString path = dir.filePath("round.txt");
        QVERIFY(WriteBytes(path, "earlier"));
        // Three answers serve import, export and import in that order, so the export overwrites
        // the file the first import came from.
        dialogs.fileAnswers = {path, path, path};
        files::ImportText(文本, 导入文本, dialogs);
        QCOMPARE(文本.content(), QString("earlier"));
        文本.setContent(text);
        files::ExportText(文本, 导出文本, dialogs);
        files::ImportText(文本, 导入文本, dialogs);
        QCOMPARE(文本.content(), files::kExportHeader + text + files::kExportFooter);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // A failed export keeps the old file and says so.
    void exportFailure_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("full disk") << "full disk";
        QTest::newRow("folder gone") << "folder gone";
    }
    void exportFailure() {
        QFETCH(QString, kind);
        QVERIFY(QDir(dir.path()).mkdir("out"));
        const QString folder = dir.filePath("out");
        QString path = folder + "/kept.txt";
        QVERIFY(WriteBytes(path, "earlier file"));
        // 20000 characters make output far larger than the 4096-byte limit of the "full disk"
        // case.
        文本.setContent(QString(20000, QChar(u'字')));
        if (kind == "folder gone") {
            // A path inside a folder that does not exist; kept.txt in "out" must still be
            // untouched.
            path = dir.filePath("gone/kept.txt");
        }
        dialogs.fileAnswers = {path};
        if (kind == "read-only folder") {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // If a probe file can still be written, the user ignores permissions; write access is
            // restored before skipping so cleanup can remove the folder.
            if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("this user writes into read-only folders (root)");
            }
            files::ExportText(文本, 导出文本, dialogs);
            // Restored so cleanup can delete the folder.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else if (kind == "full disk") {
            // The limit object lives only for this branch, so just the export runs under it.
            const testing::FileSizeLimit limit(4096);
            QVERIFY(limit.isSet());
            files::ExportText(文本, 导出文本, dialogs);
        } else {
            files::ExportText(文本, 导出文本, dialogs);
        }
        QCOMPARE(ReadBytes(folder + "/kept.txt"), QByteArray("earlier file"));
        // Besides kept.txt no file is left behind, hidden ones included, so no partial or
        // temporary file remains.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.txt"});
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].text.startsWith("无法导出文本到“" +
                                                     QDir::toNativeSeparators(path)) &&
                     dialogs.messages[0].text.endsWith("原有的文件没有改动。"),
                 qPrintable(dialogs.messages[0].text));
    }

    void exportCancelWritesNothing() {
        dialogs.fileAnswers = {std::nullopt};
        files::ExportText(文本, 导出文本, dialogs);
        // The export wrote nothing at all into the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(dialogs.fileRequests.size(), 1);
    }

    void writeFileBytesNeedsAName() {
        QString error;
        // An empty name fails and reports why; the second call shows the error pointer may be left
        // out and that empty bytes still create a zero-length file.
        QVERIFY(!files::WriteFileBytes(QString(), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(files::WriteFileBytes(dir.filePath("nothing.txt"), QByteArray()));
        QCOMPARE(QFile(dir.filePath("nothing.txt")).size(), 0);
    }

    void cleanup() {
        // Removing and recreating the folder lets the next row start empty while QTemporaryDir
        // still deletes it at the end.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

private:
    QTemporaryDir dir;
    // Records the file requests and messages of each test and plays back fileAnswers.
    fakes::ScriptedDialogs dialogs;
    toolkit::EditBox 文本;
    toolkit::CommonDlg 导入文本;
    toolkit::CommonDlg 导出文本;
};

QTEST_MAIN(TextFilesTest)
#include "TextFilesTest.moc"
