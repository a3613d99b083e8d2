// Import of a large text file: the time ImportText takes until the text box shows the text, and
// the process's peak memory. Usage: text_import_bench MEGABYTES [import|unlimited]
//   import     the program's import, with its size limit
//   unlimited  the same file read, decoded and put into the text box without the limit, to see
//              what the limit spares the user
#include "files/TextFiles.h"
#include "toolkit/CommonDlg.h"
#include "toolkit/Components.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TextFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// Answers the file dialog with one path and prints the message boxes.
class BenchDialogs : public toolkit::Dialogs {
public:
    explicit BenchDialogs(QString path) : path_(std::move(path)) {}
    void message(const QString& text, const QString&) override {
        std::printf("    message: %s\n", text.toUtf8().constData());
    }
    void warning(const QString& text, const QString& title) override { message(text, title); }
    bool question(const QString&, const QString&) override { return true; }
    std::optional<QString> chooseFile(const toolkit::FileDialogRequest&) override { return path_; }

private:
    QString path_;
};

// A GBK text file of about `megabytes` MiB: lines of Chinese with English words.
bool WriteText(const QString& path, qint64 megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray line = toolkit::ToAnsi(
        QStringLiteral("浮云终日行，游子久不至。The quick brown fox jumps over the lazy dog. "
                       "三夜频梦君，情亲见君意。\r\n"));
    const qint64 target = megabytes * 1024 * 1024;
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += line;
    for (qint64 written = 0; written < target;) {
        const QByteArray piece = block.left(std::min<qint64>(block.size(), target - written));
        if (file.write(piece) != piece.size())
            return false;
        written += piece.size();
    }
    return true;
}

long PeakMebibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: text_import_bench MEGABYTES [import|unlimited]\n");
        return 1;
    }
    const qint64 megabytes = QByteArray(argv[1]).toLongLong();
    const bool unlimited = argc > 2 && QByteArray(argv[2]) == "unlimited";
    QTemporaryDir dir;
    const QString path = dir.filePath("large.txt");
    if (!WriteText(path, megabytes)) {
        std::fprintf(stderr, "text_import_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    const long before = PeakMebibytes();

    toolkit::EditBox box;
    box.resize(534, 326);
    box.show();
    toolkit::CommonDlg dialog;
    files::FormImportDialog(dialog);
    BenchDialogs dialogs(path);
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    if (unlimited) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        box.setContent(toolkit::DecodeTextFile(file.readAll()));
    } else {
        files::ImportText(box, dialog, dialogs);
    }
    QApplication::processEvents(); // laid out and painted
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%4lld MiB %-9s %7.2f s   peak RSS %5ld MiB (%ld MiB before)   %lld characters "
                "in the box\n",
                megabytes, unlimited ? "unlimited" : "import", seconds, PeakMebibytes(), before,
                static_cast<long long>(box.content().size()));
    return 0;
}
