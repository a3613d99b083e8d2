// Ini files: what a read finds, what a write changes and keeps, and how writes fail.
#include "toolkit/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A process that sets this dies at its next rename, as a save killed between writing its new file
// and putting it in place would.
static std::atomic<bool> dieAtRename{false};

// These replace the C library's functions for the whole test program, Qt included.
extern "C" int rename(const char* from, const char* to) noexcept {
    // SIGKILL cannot be caught or ignored, so a child that set the flag dies here before the real
    // rename runs: the old file stays in place and whatever the save wrote beforehand is left
    // beside it.
    if (dieAtRename)
        std::raise(SIGKILL);
    using Rename = int (*)(const char*, const char*);
    // RTLD_NEXT finds the next definition after this program in lookup order, which is the C
    // library's own rename. The static local resolves it once, on the first call.
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return next(from, to);
}

// renameat is covered as well, so the kill happens whichever of the three rename calls the save
// path uses.
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (dieAtRename)
        std::raise(SIGKILL);
    using Renameat = int (*)(int, const char*, int, const char*);
    static const auto next = reinterpret_cast<Renameat>(dlsym(RTLD_NEXT, "renameat"));
    return next(fromFolder, from, toFolder, to);
}

// The flags are passed on unchanged; only the kill switch is added in front of the real call.
extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned flags) noexcept {
    if (dieAtRename)
        std::raise(SIGKILL);
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned);
    static const auto next = reinterpret_cast<Renameat2>(dlsym(RTLD_NEXT, "renameat2"));
    return next(fromFolder, from, toFolder, to, flags);
}

using namespace toolkit;

namespace {

// A file that cannot be opened reads as the text "<missing>", so a test can assert with one
// QCOMPARE that no file exists.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE inside a helper return only from the helper. The failure is recorded, but
// the calling test goes on running.
void WriteAll(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// Identifies one state of a file. A new inode means the file was replaced by another file. The
// same inode with a new nanosecond modification time means it was rewritten in place.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};

    // If stat fails, the result is all zero, so the stamp of a missing file has inode 0; tests
    // check for that before relying on a stamp.
    static FileStamp Of(const QString& path) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {info.st_ino, info.st_mtim};
    }
    // Both the seconds and the nanoseconds must match, so a rewrite within the same second still
    // counts as a change.
    bool operator==(const FileStamp& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The "no file" marker in the tables.
const QByteArray kNoFile;

// `text` in UTF-16 with its byte-order mark, as Notepad saves "Unicode".
QByteArray Utf16(const QString& text, bool littleEndian) {
    // WriteBom makes the encoder put the byte-order mark in front of the first character, in the
    // chosen byte order.
    QStringEncoder encoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

QByteArray Utf8WithBom(const QString& text) {
    // The three bytes are the UTF-8 byte-order mark, placed before the UTF-8 text.
    return "\xEF\xBB\xBF" + text.toUtf8();
}

// The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits. A file that cannot be stat'ed gives 0.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// On a failed chmod only this helper returns; the calling test carries on.
void SetMode(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

// Each test function and each data row works in a fresh folder, prepared by init.
class IniFileTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function and before every data row, so no row sees files
    // left by another row.
    void init();

    void reads_data();
    void reads();
    void readsWholeValue();
    void writes_data();
    void writes();

    void doesNotCreateTheFolder();
    void equalValueLeavesTheFileUntouched();
    void replacesTheFileInOneStep();
    void failedWriteOnFullDiskKeepsOldFile();
    void failedWriteInReadOnlyFolderKeepsOldFile();
    void readOnlyFileIsNotRewritten_data();
    void readOnlyFileIsNotRewritten();
    void fileTheUserMayNotWriteIsNotReplaced();
    void rewriteKeepsTheMode_data();
    void rewriteKeepsTheMode();
    void rewriteByRootKeepsTheOwner();
    void writesThroughALink();
    void interruptedSaveIsCleanedUpByTheNextRead();
    void saveOfARunningProcessIsLeftAlone();

private:
    // This is held by pointer so init can replace it. Resetting it destroys the previous
    // QTemporaryDir, which removes that folder and everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void IniFileTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Only the path is set here; the file is not created. Rows marked kNoFile depend on it being
    // absent.
    path_ = dir_->filePath(QStringLiteral("De-rur.ini"));
}

// Each row writes `content`, calls GetProfileString with a buffer of `bufferSize` bytes and
// expects exactly `expected`.
void IniFileTest::reads_data() {
    QTest::addColumn<QByteArray>("content"); // kNoFile: the file does not exist
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("expected");

    // The last row expects 10239 characters. By the N - 1 rule stated further down, that makes
    // full a 10240-byte buffer.
    const int full = kProfileBufferSize;
    // A null QString used where the row gives no default.
    const QString none;
    QTest::newRow("missing file") << kNoFile << "QMT"
                                  << "QMT" << none << full << "";
    QTest::newRow("missing file, default") << kNoFile << "QMT"
                                           << "QMT"
                                           << "7" << full << "7";
    // Trailing blanks are stripped from the default, but leading ones are kept: " 7  " comes back
    // as " 7".
    QTest::newRow("default loses trailing blanks") << kNoFile << "QMT"
                                                   << "QMT"
                                                   << " 7  " << full << " 7";
    QTest::newRow("missing section") << QByteArray("[Sound]\r\nQMT=3\r\n") << "QMT"
                                     << "QMT" << none << full << "";
    QTest::newRow("missing key") << QByteArray("[QMT]\r\nqmt2=3\r\n") << "QMT"
                                 << "QMT" << none << full << "";
    QTest::newRow("plain") << QByteArray("[QMT]\r\nQMT=25\r\n") << "QMT"
                           << "QMT" << none << full << "25";
    // Section and key names match without regard to case, in both directions.
    QTest::newRow("names in any case") << QByteArray("[qMt]\r\nQmT=25\r\n") << "QMT"
                                       << "qmt" << none << full << "25";
    // The names are asked for in Unicode and matched against GBK bytes in the file, so the lookup
    // must encode them or decode the file before comparing.
    QTest::newRow("Chinese names in GBK")
        << QByteArray("[\xC9\xF9\xD2\xF4]\r\n\xB4\xF3\xD0\xA1=3\r\n") << "声音"
        << "大小" << none << full << "3";
    // The second byte of this two-byte character is the byte of ']'. A byte-wise scan for the
    // closing bracket would cut the section name in half.
    QTest::newRow("section name with byte 5D inside a character")
        << QByteArray("[\x81\x5D]\r\nk=1\r\n") << "乚"
        << "k" << none << full << "1";
    // Spaces and tabs are trimmed around the section name, around the key and around the value.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ QMT ]  \r\n\t QMT \t=  25 \t\r\n") << "QMT"
        << "QMT" << none << full << "25";
    QTest::newRow("names asked with blanks") << QByteArray("[QMT]\r\nQMT=25\r\n") << " QMT "
                                             << "QMT " << none << full << "25";
    // Only ASCII blanks are trimmed; the full-width space stays part of the value.
    QTest::newRow("full-width space is not a blank") << QByteArray("[s]\r\nk=\xA1\xA1x\r\n") << "s"
                                                     << "k" << none << full << "\u3000x";
    // One matching pair of quotes is removed after trimming, and the blanks inside the quotes are
    // kept.
    QTest::newRow("double quotes removed") << QByteArray("[s]\r\nk= \" a b \" \r\n") << "s"
                                           << "k" << none << full << " a b ";
    QTest::newRow("single quotes removed") << QByteArray("[s]\r\nk='x'\r\n") << "s"
                                           << "k" << none << full << "x";
    // Only the outer pair is removed, so ""x"" gives "x".
    QTest::newRow("only one pair of quotes removed") << QByteArray("[s]\r\nk=\"\"x\"\"\r\n") << "s"
                                                     << "k" << none << full << "\"x\"";
    QTest::newRow("unmatched quote kept") << QByteArray("[s]\r\nk=\"x\r\n") << "s"
                                          << "k" << none << full << "\"x";
    QTest::newRow("quotes of different kinds kept") << QByteArray("[s]\r\nk=\"x'\r\n") << "s"
                                                    << "k" << none << full << "\"x'";
    QTest::newRow("empty value") << QByteArray("[s]\r\nk=\r\n") << "s"
                                 << "k"
                                 << "d" << full << "";
    // Only the first '=' separates key from value; later ones belong to the value.
    QTest::newRow("value holding =") << QByteArray("[s]\r\nk=a=b\r\n") << "s"
                                     << "k" << none << full << "a=b";
    QTest::newRow("GBK value") << QByteArray("[s]\r\nk=\xD6\xD0\xCE\xC4\r\n") << "s"
                               << "k" << none << full << "中文";
    QTest::newRow("comment is no entry") << QByteArray("[s]\r\n;k=1\r\n  ; k=2\r\nk=3\r\n") << "s"
                                         << "k" << none << full << "3";
    QTest::newRow("line without = is no entry") << QByteArray("[s]\r\nk\r\nk=4\r\n") << "s"
                                                << "k" << none << full << "4";
    // When a key appears twice, matched without regard to case, the first one wins.
    QTest::newRow("first of two keys") << QByteArray("[s]\r\nk=1\r\nK=2\r\n") << "s"
                                       << "k" << none << full << "1";
    QTest::newRow("key of another section") << QByteArray("[a]\r\nk=1\r\n[s]\r\nx=2\r\n") << "s"
                                            << "k" << none << full << "";
    QTest::newRow("key before any section") << QByteArray("k=1\r\n[s]\r\n") << "s"
                                            << "k" << none << full << "";
    // A section given twice is searched in every occurrence, so the k under [S] is found even
    // though [s] comes first. Compare the write row that adds a key to the first occurrence.
    QTest::newRow("section given twice")
        << QByteArray("[s]\r\nx=1\r\n[t]\r\nk=0\r\n[S]\r\nk=2\r\n") << "s"
        << "k" << none << full << "2";
    QTest::newRow("LF line endings") << QByteArray("[s]\nk=5\n") << "s"
                                     << "k" << none << full << "5";
    QTest::newRow("no line ending at the end") << QByteArray("[s]\r\nk=6") << "s"
                                               << "k" << none << full << "6";
    // A lone CR ends a line, just as LF and CRLF do.
    QTest::newRow("CR line endings") << QByteArray("[s]\rk=5\r") << "s"
                                     << "k" << none << full << "5";
    QTest::newRow("CR ends the section before") << QByteArray("[a]\rk=1\r[s]\rk=8\r") << "s"
                                                << "k" << none << full << "8";
    QTest::newRow("CR, LF and CRLF in one file") << QByteArray("[a]\nk=1\r\n[s]\rj=2\nk=9") << "s"
                                                 << "k" << none << full << "9";
    // CR CR LF is read as CR followed by CRLF: an empty line in between, not one line end.
    QTest::newRow("CR CR LF is two line ends") << QByteArray("[s]\r\r\nk=3\r\r\n") << "s"
                                               << "k" << none << full << "3";
    // The byte-order mark selects UTF-16 decoding for the whole file.
    QTest::newRow("UTF-16LE file") << Utf16(QStringLiteral("[s]\r\nk=中文\r\n"), true) << "s"
                                   << "k" << none << full << "中文";
    QTest::newRow("UTF-16BE file") << Utf16(QStringLiteral("[s]\r\nk=中文\r\n"), false) << "s"
                                   << "k" << none << full << "中文";
    QTest::newRow("UTF-16LE file with CR line endings")
        << Utf16(QStringLiteral("[QMT]\rQMT=30\r"), true) << "qmt"
        << "qmt" << none << full << "30";
    // The buffer is counted in GBK bytes even for a UTF-16 file. Buffer 4 leaves 3 bytes; 中 takes
    // 2, and a second character would need 4.
    QTest::newRow("UTF-16LE file, buffer counts GBK bytes")
        << Utf16(QStringLiteral("[s]\r\nk=中文\r\n"), true) << "s"
        << "k" << none << 4 << "中";
    QTest::newRow("UTF-8 file with byte-order mark")
        << Utf8WithBom(QStringLiteral("[s]\r\nk=中文\r\n")) << "s"
        << "k" << none << full << "中文";
    // The UTF-8 mark alone does not decide the encoding: the GBK bytes after it still come back as
    // 中.
    QTest::newRow("GBK file after a UTF-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBF[s]\r\nk=\xD6\xD0\r\n") << "s"
        << "k" << none << full << "中";
    // The mark must be skipped before the first line is parsed, or "[s]" would not be seen as a
    // section header.
    QTest::newRow("UTF-8 byte-order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[s]\r\nk=7\r\n") << "s"
        << "k" << none << full << "7";

    // Through a buffer of N bytes: at most N - 1 bytes of the GBK value, whole characters only.
    const QByteArray letters("[s]\r\nk=abcdef\r\n");
    // Buffer 4 leaves room for 3 bytes plus the terminator, so abc.
    QTest::newRow("buffer 4: 3 letters") << letters << "s"
                                         << "k" << none << 4 << "abc";
    QTest::newRow("buffer 7: all 6 letters") << letters << "s"
                                             << "k" << none << 7 << "abcdef";
    // Buffer 1 holds only the terminator, and buffer 0 not even that; both give an empty string
    // instead of failing.
    QTest::newRow("buffer 1: nothing") << letters << "s"
                                       << "k" << none << 1 << "";
    QTest::newRow("buffer 0: nothing") << letters << "s"
                                       << "k" << none << 0 << "";
    // The default goes through the same limit: buffer 3 gives 2 bytes, so "ab".
    QTest::newRow("default through buffer 3") << kNoFile << "s"
                                              << "k"
                                              << "abcdef" << 3 << "ab";
    const QByteArray chinese("[s]\r\nk=\xD6\xD0\xCE\xC4\xD7\xD6\r\n"); // 中文字
    // Buffer 4 allows 3 bytes. The first character takes 2, and the second would bring it to 4, so
    // it is dropped whole rather than split.
    QTest::newRow("buffer 4: one Chinese character, not one and a half")
        << chinese << "s"
        << "k" << none << 4 << "中";
    // Buffer 5 allows 4 bytes, exactly two 2-byte characters.
    QTest::newRow("buffer 5: two Chinese characters") << chinese << "s"
                                                      << "k" << none << 5 << "中文";
    const QByteArray emoji("[s]\r\nk=a\x94\x39\xFC\x36\r\n"); // a😀
    // 'a' takes 1 byte and the next character 4, together 5, one more than buffer 5 allows. Only
    // 'a' is returned.
    QTest::newRow("buffer 5: four-byte character left out") << emoji << "s"
                                                            << "k" << none << 5 << "a";
    QTest::newRow("buffer 6: four-byte character fits") << emoji << "s"
                                                        << "k" << none << 6 << "a\U0001F600";
    // 12000 sevens through the program's buffer come back as 10239 of them.
    QTest::newRow("the program's buffer: 10239 of 12000")
        << "[s]\r\nk=" + QByteArray(12000, '7') + "\r\n"
        << "s"
        << "k" << none << full << QString(10239, u'7');
}

void IniFileTest::reads() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(int, bufferSize);
    QFETCH(QString, expected);
    // kNoFile is a null QByteArray, so no file is written. QByteArray("") is not null and writes
    // an empty file, which counts as a different case.
    if (!content.isNull())
        WriteAll(path_, content);

    QCOMPARE(GetProfileString(section, key, defaultValue, path_, bufferSize), expected);
}

// GetProfileStringWhole has no buffer limit: all 12000 characters come back. A missing key gives
// the default as it stands.
void IniFileTest::readsWholeValue() {
    WriteAll(path_, "[LOVE]\r\nqmt=" + QByteArray(12000, '7') + "\r\n");
    QCOMPARE(GetProfileStringWhole(QStringLiteral("love"), QStringLiteral("QMT"), QString(), path_),
             QString(12000, u'7'));
    QCOMPARE(GetProfileStringWhole(QStringLiteral("LOVE"), QStringLiteral("x"), QStringLiteral("d"),
                                   path_),
             QStringLiteral("d"));
}

// `written` is the expected return value. `after` is the whole file byte for byte, or kNoFile when
// no file may exist.
void IniFileTest::writes_data() {
    QTest::addColumn<QByteArray>("before"); // kNoFile: the file does not exist
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("after");

    // A new file is created with CRLF line endings and the section followed by the key.
    QTest::newRow("new file") << kNoFile << "LOVE"
                              << "qmt"
                              << "97,98" << true << QByteArray("[LOVE]\r\nqmt=97,98\r\n");
    QTest::newRow("empty file") << QByteArray("") << "QMT"
                                << "QMT"
                                << "25" << true << QByteArray("[QMT]\r\nQMT=25\r\n");
    // Only the value after '=' changes. " QMT = " keeps its blanks, the trailing blank of the old
    // value goes, and every other line, blank ones included, stays byte for byte.
    QTest::newRow("value replaced, every other byte kept")
        << QByteArray("; speed\r\n[QMT]\r\n QMT = 25 \r\nother = x \r\n\r\n[Sound]\r\nsize=3")
        << "qmt"
        << "qmt"
        << "30" << true
        << QByteArray("; speed\r\n[QMT]\r\n QMT = 30\r\nother = x \r\n\r\n[Sound]\r\nsize=3");
    QTest::newRow("first of two keys replaced")
        << QByteArray("[s]\r\nk=1\r\nk=2\r\n") << "s"
        << "k"
        << "3" << true << QByteArray("[s]\r\nk=3\r\nk=2\r\n");
    // The quotes around the old value are not carried over to the new one.
    QTest::newRow("quoted value replaced") << QByteArray("[s]\r\nk=\"1\"\r\n") << "s"
                                           << "k"
                                           << "2" << true << QByteArray("[s]\r\nk=2\r\n");
    QTest::newRow("comments and lines without = kept")
        << QByteArray(";top\r\n[s]\r\n;c=1\r\njunk\r\nk=1\r\n#x\r\n") << "s"
        << "k"
        << "2" << true << QByteArray(";top\r\n[s]\r\n;c=1\r\njunk\r\nk=2\r\n#x\r\n");
    // The new key goes right after the last entry of its section, before the comment and the blank
    // line that come ahead of the next section. "A" matches [a].
    QTest::newRow("key added after the last entry of its section")
        << QByteArray("[a]\r\nx=1\r\n; about b\r\n\r\n[b]\r\ny=2\r\n") << "A"
        << "k"
        << "v" << true << QByteArray("[a]\r\nx=1\r\nk=v\r\n; about b\r\n\r\n[b]\r\ny=2\r\n");
    QTest::newRow("key added to an empty section")
        << QByteArray("[a]\r\n[b]\r\n") << "a"
        << "k"
        << "v" << true << QByteArray("[a]\r\nk=v\r\n[b]\r\n");
    // When the section is given twice, the key is added to the first occurrence.
    QTest::newRow("key added to the first of two sections")
        << QByteArray("[a]\r\nx=1\r\n[b]\r\n[A]\r\ny=2\r\n") << "a"
        << "k"
        << "v" << true << QByteArray("[a]\r\nx=1\r\nk=v\r\n[b]\r\n[A]\r\ny=2\r\n");
    QTest::newRow("section added at the end")
        << QByteArray("[a]\r\nx=1\r\n") << "LOVE"
        << "qmt"
        << "1" << true << QByteArray("[a]\r\nx=1\r\n[LOVE]\r\nqmt=1\r\n");
    // A missing line ending on the last line is added before anything is appended, so "x=1" and
    // the new header do not run together.
    QTest::newRow("section added after a last line without line ending")
        << QByteArray("[a]\r\nx=1") << "b"
        << "k"
        << "v" << true << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=v\r\n");
    QTest::newRow("key added after a last line without line ending")
        << QByteArray("[a]\r\nx=1") << "a"
        << "k"
        << "v" << true << QByteArray("[a]\r\nx=1\r\nk=v\r\n");
    // New lines use the line ending the file already uses: LF here, CR in the CR rows.
    QTest::newRow("LF file stays LF") << QByteArray("[a]\nx=1\n") << "a"
                                      << "y"
                                      << "2" << true << QByteArray("[a]\nx=1\ny=2\n");
    QTest::newRow("mixed line endings kept") << QByteArray("[a]\nx=1\r\n[b]\n") << "a"
                                             << "x"
                                             << "2" << true << QByteArray("[a]\nx=2\r\n[b]\n");
    // In a GBK file the new value is written as GBK bytes, and the existing GBK bytes on other
    // lines stay as they are.
    QTest::newRow("GBK bytes of other lines kept, new value in GBK")
        << QByteArray("[s]\r\nname=\xD6\xD0\r\nk=1\r\n") << "s"
        << "k"
        << "文" << true << QByteArray("[s]\r\nname=\xD6\xD0\r\nk=\xCE\xC4\r\n");
    // A character that needs four bytes is written as all four bytes, not replaced.
    QTest::newRow("GB18030-only character kept whole")
        << kNoFile << "s"
        << "k"
        << "\U0001F600" << true << QByteArray("[s]\r\nk=\x94\x39\xFC\x36\r\n");
    QTest::newRow("empty value") << QByteArray("[s]\r\nk=1\r\n") << "s"
                                 << "k"
                                 << "" << true << QByteArray("[s]\r\nk=\r\n");
    // Because a lone CR ends a line, QMT is found and replaced. Without that it would be appended
    // as a second entry.
    QTest::newRow("CR file: value replaced, not added")
        << QByteArray("[QMT]\rQMT=25\r") << "QMT"
        << "QMT"
        << "30" << true << QByteArray("[QMT]\rQMT=30\r");
    QTest::newRow("CR file stays CR") << QByteArray("[a]\rx=1") << "a"
                                      << "y"
                                      << "2" << true << QByteArray("[a]\rx=1\ry=2\r");
    QTest::newRow("CR file: section added")
        << QByteArray("[a]\rx=1\r") << "LOVE"
        << "qmt"
        << "97" << true << QByteArray("[a]\rx=1\r[LOVE]\rqmt=97\r");
    QTest::newRow("UTF-16LE file: value replaced in UTF-16LE")
        << Utf16(QStringLiteral("[QMT]\r\nQMT=25\r\n[Sound]\r\nsize=中\r\n"), true) << "QMT"
        << "QMT"
        << "30" << true << Utf16(QStringLiteral("[QMT]\r\nQMT=30\r\n[Sound]\r\nsize=中\r\n"), true);
    QTest::newRow("UTF-16LE file: key added in UTF-16LE")
        << Utf16(QStringLiteral("[LOVE]\r\n"), true) << "LOVE"
        << "qmt"
        << "文\U0001F600" << true << Utf16(QStringLiteral("[LOVE]\r\nqmt=文\U0001F600\r\n"), true);
    // A file holding only the UTF-16LE mark is written in UTF-16LE with its mark.
    QTest::newRow("UTF-16LE file holding only its byte-order mark")
        << QByteArray("\xFF\xFE") << "QMT"
        << "QMT"
        << "25" << true << Utf16(QStringLiteral("[QMT]\r\nQMT=25\r\n"), true);
    QTest::newRow("UTF-16BE file: value replaced in UTF-16BE")
        << Utf16(QStringLiteral("[QMT]\nQMT=25\n"), false) << "QMT"
        << "QMT"
        << "26" << true << Utf16(QStringLiteral("[QMT]\nQMT=26\n"), false);
    QTest::newRow("UTF-8 file: value replaced in UTF-8")
        << Utf8WithBom(QStringLiteral("; 速度\r\n[QMT]\r\nQMT=25\r\n")) << "QMT"
        << "QMT"
        << "中" << true << Utf8WithBom(QStringLiteral("; 速度\r\n[QMT]\r\nQMT=中\r\n"));
    // A line break in the value, '=' in the key or ']' in the section would change the file's
    // structure. Each is refused with false, and the file is left as it was, or not created at
    // all.
    QTest::newRow("value with a line break refused")
        << QByteArray("[s]\r\nk=1\r\n") << "s"
        << "k"
        << "1\r\nj=2" << false << QByteArray("[s]\r\nk=1\r\n");
    QTest::newRow("key with = refused") << QByteArray("[s]\r\n") << "s"
                                        << "a=b"
                                        << "1" << false << QByteArray("[s]\r\n");
    QTest::newRow("section with ] refused") << kNoFile << "a]b"
                                            << "k"
                                            << "1" << false << kNoFile;
}

// After each successful write, the value is read back as a round trip. "?" is the default, so it
// shows up if the key cannot be found.
void IniFileTest::writes() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, written);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        WriteAll(path_, before);

    QCOMPARE(WriteProfileString(section, key, value, path_), written);
    // A kNoFile row expects "<missing>", meaning the file must not exist.
    QCOMPARE(ReadAll(path_), after.isNull() ? QByteArray("<missing>") : after);
    if (written)
        QCOMPARE(GetProfileStringWhole(section, key, QStringLiteral("?"), path_), value);
}

// Writing into a folder that does not exist fails, and the folder is not created along the way. A
// read then gives the empty default.
void IniFileTest::doesNotCreateTheFolder() {
    const QString folder = dir_->filePath(QStringLiteral("encounter"));
    const QString file = folder + QStringLiteral("/qmt.ini");

    QVERIFY(!WriteProfileString(QStringLiteral("LOVE"), QStringLiteral("qmt"), QStringLiteral("97"),
                                file));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(GetProfileString(QStringLiteral("LOVE"), QStringLiteral("qmt"), QString(), file),
             QString());
}

// The slider writes its value on every step; most of those writes find the value already there.
void IniFileTest::equalValueLeavesTheFileUntouched() {
    // The stored value has blanks around it, yet after trimming it equals "25", so the write
    // counts as a no-op.
    WriteAll(path_, "[QMT]\r\nQMT = 25 \r\n");
    const FileStamp stamp = FileStamp::Of(path_);
    QVERIFY(stamp.inode != 0);
    // Sleeping long enough for the modification time to move makes an in-place rewrite visible; a
    // replacement would show as a new inode.
    QTest::qSleep(20); // a rewrite would show in the modification time

    QVERIFY(WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("25"),
                               path_));
    // The same inode and the same time mean the file was neither replaced nor written.
    QVERIFY(FileStamp::Of(path_) == stamp);
    QCOMPARE(ReadAll(path_), QByteArray("[QMT]\r\nQMT = 25 \r\n"));
}

// A changed value comes as a new file put in place of the old one (never truncated in place),
// with the old file's permissions.
void IniFileTest::replacesTheFileInOneStep() {
    WriteAll(path_, "[QMT]\r\nQMT=25\r\n");
    // The file is given mode 0640 so the test can check that the replacement carries it over.
    QVERIFY(QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const FileStamp before = FileStamp::Of(path_);

    QVERIFY(WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("26"),
                               path_));
    // A different inode shows that a new file was renamed over the old path.
    QVERIFY(FileStamp::Of(path_).inode != before.inode);
    QCOMPARE(ReadAll(path_), QByteArray("[QMT]\r\nQMT=26\r\n"));
    // The mask keeps only the User, Group and Other flags, so the Owner flags that QFile also
    // reports are left out of the comparison.
    const QFile::Permissions modeBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(path_) & modeBits,
             QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    // No temporary file from the save is left in the folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("De-rur.ini")});
}

// A file-size limit makes every write past 100 bytes fail as a full disk would, even for root.
void IniFileTest::failedWriteOnFullDiskKeepsOldFile() {
    const QByteArray old("[LOVE]\r\nqmt=97,98\r\n");
    WriteAll(path_, old);

    // The current limit is saved so it can be restored exactly.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The new file would pass 100 bytes because of the 200 nines, so the write must fail partway.
    const bool written = WriteProfileString(QStringLiteral("LOVE"), QStringLiteral("qmt"),
                                            QString(200, u'9'), path_);
    // The limit and the handler are restored before any assertion, because a failing QVERIFY
    // returns at once and would leave both in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QCOMPARE(ReadAll(path_), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("De-rur.ini")});
}

void IniFileTest::failedWriteInReadOnlyFolderKeepsOldFile() {
    // Root ignores folder permissions, so the failure this test needs would not happen.
    if (geteuid() == 0)
        QSKIP("Runs as root, which writes into read-only folders");
    const QByteArray old("[QMT]\r\nQMT=25\r\n");
    WriteAll(path_, old);
    // Mode 0500 on the folder allows no new entries, so no new file can be created beside the old
    // one.
    QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));

    const bool written = WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"),
                                            QStringLiteral("30"), path_);
    // Write permission is restored so the remaining checks and the removal of the temporary folder
    // work.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!written);
    QCOMPARE(ReadAll(path_), old);
}

void IniFileTest::readOnlyFileIsNotRewritten_data() {
    QTest::addColumn<int>("mode");
    // Each mode lacks the owner write bit; 0000 also hides the file from a reader who is not root.
    QTest::newRow("0444") << 0444;
    QTest::newRow("0400") << 0400;
    QTest::newRow("0555") << 0555;
    QTest::newRow("0000") << 0000;
}

// Also for root, who may write any file: the mode says the file is not to be changed.
void IniFileTest::readOnlyFileIsNotRewritten() {
    QFETCH(int, mode);
    const QByteArray old("[QMT]\r\nQMT=25\r\n");
    WriteAll(path_, old);
    SetMode(path_, mode_t(mode));
    const FileStamp stamp = FileStamp::Of(path_);

    // A replacement and an added section are both refused, and neither touches the file.
    QVERIFY(!WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("30"),
                                path_));
    QVERIFY(!WriteProfileString(QStringLiteral("Sound"), QStringLiteral("size"),
                                QStringLiteral("3"), path_));

    QVERIFY(FileStamp::Of(path_) == stamp);
    // The mode is unchanged. It is then set to 0600 so the 0000 row can read the content back.
    QCOMPARE(ModeOf(path_), mode_t(mode));
    SetMode(path_, 0600);
    QCOMPARE(ReadAll(path_), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{QStringLiteral("De-rur.ini")});
}

// In a folder open to everyone, a file of another user that the user may only read.
void IniFileTest::fileTheUserMayNotWriteIsNotReplaced() {
    // Only root can change to another user in the child.
    if (geteuid() != 0)
        QSKIP("Needs root to hand the file to another user");
    const QByteArray old("[QMT]\r\nQMT=25\r\n");
    WriteAll(path_, old);
    SetMode(path_, 0644);
    // A folder open to everyone would let the other user create and rename entries, so only the
    // file's own permissions stand in the way.
    SetMode(dir_->path(), 0777);
    const FileStamp stamp = FileStamp::Of(path_);

    // The save runs in a child so that changing user does not affect the test process.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // setgid comes first, because after setuid the process could no longer change its group.
        // Exit 2 means the change of user failed, 1 means the write went through, 0 means it was
        // refused.
        const bool asNobody = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        const bool written = WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"),
                                                QStringLiteral("30"), path_);
        ::_exit(!asNobody ? 2 : written ? 1 : 0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The folder goes back to 0700 before the assertions, which may return early.
    SetMode(dir_->path(), 0700);

    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(FileStamp::Of(path_) == stamp);
    QCOMPARE(ReadAll(path_), old);
}

void IniFileTest::rewriteKeepsTheMode_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0644") << 0644;
    QTest::newRow("0660") << 0660;
    QTest::newRow("0666") << 0666;
    QTest::newRow("0604") << 0604;
    QTest::newRow("0755") << 0755;
    // Write-only: only root can read it back, so the row is skipped for other users.
    QTest::newRow("0200, write only") << 0200;
}

void IniFileTest::rewriteKeepsTheMode() {
    QFETCH(int, mode);
    if (!(mode & 0400) && geteuid() != 0)
        QSKIP("Only root reads a write-only file");
    WriteAll(path_, "[QMT]\r\nQMT=25\r\n");
    SetMode(path_, mode_t(mode));
    // A umask of 0077 would strip the group and other bits from a newly created file. The expected
    // mode shows that the rewrite sets the old mode itself.
    const mode_t savedMask = ::umask(0077);

    const bool written = WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"),
                                            QStringLiteral("31"), path_);
    ::umask(savedMask);

    QVERIFY(written);
    QCOMPARE(ModeOf(path_), mode_t(mode));
    // Mode 0600 makes the 0200 row readable for the content check.
    SetMode(path_, 0600);
    QCOMPARE(ReadAll(path_), QByteArray("[QMT]\r\nQMT=31\r\n"));
}

void IniFileTest::rewriteByRootKeepsTheOwner() {
    if (geteuid() != 0)
        QSKIP("Only root can give a file to another user");
    WriteAll(path_, "[QMT]\r\nQMT=25\r\n");
    // The file is handed to user and group 65534 before root rewrites it.
    QCOMPARE(::chown(QFile::encodeName(path_).constData(), 65534, 65534), 0);

    QVERIFY(WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("32"),
                               path_));

    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path_).constData(), &info), 0);
    // The replacement file has the old owner and group, not root's.
    QCOMPARE(info.st_uid, uid_t(65534));
    QCOMPARE(info.st_gid, gid_t(65534));
}

// A link to the file stays a link; the file it points to gets the new value.
void IniFileTest::writesThroughALink() {
    const QString target = dir_->filePath(QStringLiteral("real.ini"));
    WriteAll(target, "[QMT]\r\nQMT=25\r\n");
    // path_ becomes a symbolic link pointing to target.
    QVERIFY(QFile::link(target, path_));

    QVERIFY(WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("33"),
                               path_));

    // The link is still a link and was not replaced by a regular file; the new value lands in
    // target.
    QVERIFY(QFileInfo(path_).isSymLink());
    QCOMPARE(ReadAll(target), QByteArray("[QMT]\r\nQMT=33\r\n"));
}

// A process killed in the middle of a save leaves the old file, and the next start, which reads
// the file, leaves nothing else beside it.
void IniFileTest::interruptedSaveIsCleanedUpByTheNextRead() {
    const QByteArray old("[QMT]\r\nQMT=25\r\n");
    WriteAll(path_, old);

    // The child sets the kill switch and dies at the rename. _exit(0) runs only if the save never
    // reaches a rename.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        dieAtRename = true;
        WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("40"),
                           path_);
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Death by SIGKILL shows the save got as far as renaming.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(ReadAll(path_), old);

    // This read plays the role of the next program start. The listing includes hidden files, so a
    // leftover temporary file with a dot name would show up.
    QCOMPARE(GetProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QString(), path_),
             QStringLiteral("25"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("De-rur.ini")});
    // A normal save still works after the cleanup.
    QVERIFY(WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("41"),
                               path_));
    QCOMPARE(ReadAll(path_), QByteArray("[QMT]\r\nQMT=41\r\n"));
}

// Another process may be saving the same file at this moment: its new file stays.
void IniFileTest::saveOfARunningProcessIsLeftAlone() {
    WriteAll(path_, "[QMT]\r\nQMT=25\r\n");
    // Per the comment, process 1 always runs, so a temporary file named after it belongs to a live
    // save and must survive. A name without a process number is kept too.
    const QString running = path_ + QStringLiteral(".1.tmp"); // process 1 always runs
    const QString other = path_ + QStringLiteral(".backup.tmp");
    WriteAll(running, "[QMT]\r\nQMT=26\r\n");
    WriteAll(other, "kept");

    QVERIFY(WriteProfileString(QStringLiteral("QMT"), QStringLiteral("QMT"), QStringLiteral("27"),
                               path_));

    QCOMPARE(ReadAll(running), QByteArray("[QMT]\r\nQMT=26\r\n"));
    QCOMPARE(ReadAll(other), QByteArray("kept"));
    QCOMPARE(ReadAll(path_), QByteArray("[QMT]\r\nQMT=27\r\n"));
}

// Builds main with a QCoreApplication and runs every private slot.
QTEST_GUILESS_MAIN(IniFileTest)
#include "IniFileTest.moc"
