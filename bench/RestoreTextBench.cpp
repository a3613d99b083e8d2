// 还原内容 of long kept texts: the time from the click's handler starting to the text box having
// painted the restored text, for texts with and without spaces, as wall time and as processor time
// (which a busy machine does not inflate); and the text box's own share: putting the same text in
// again and painting it. Prints one line per text. Then the same for reading text files of the
// size limit (GBK, UTF-8) into the text box, as the window's import does.
//
// Usage: restore_text_bench [CHARACTERS...]   (default 350000 1400000 3500000)
#include "app/Fonts.h"
#include "files/SavedText.h"
#include "support/LongText.h"
#include "toolkit/Components.h"
#include "toolkit/TextCodec.h"
#include "toolkit/TextFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

using testing::Repeated;

// Processor time of this process, in milliseconds.
double ProcessorMilliseconds() {
    return testing::ProcessorMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
}

struct Kind {
    const char* name;
    QString unit;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QList<qsizetype> sizes;
    for (const QString& argument : QApplication::arguments().mid(1))
        sizes << argument.toLongLong();
    if (sizes.isEmpty())
        sizes = {350'000, 1'400'000, 3'500'000};
    const Kind kinds[] = {
        {"English words with spaces", QStringLiteral("reading aloud ")},
        {"Latin letters without spaces", QStringLiteral("readingaloud")},
        {"Chinese without spaces", QStringLiteral("欢迎使用程序即将开始朗读")},
    };

    QTemporaryDir folder;
    const QString savedTextFile = folder.filePath(QStringLiteral("qmt.ini"));
    // The text box as the window has it: the form's size and font.
    toolkit::EditBox box;
    box.setFont(app::FormFont(app::YaHeiFamilies(), 13));
    box.resize(534, 326);
    box.show();
    QApplication::processEvents();

    for (const qsizetype size : sizes) {
        for (const Kind& kind : kinds) {
            const QString text = Repeated(kind.unit, size);
            files::SaveText(text, savedTextFile);
            box.setContent(QString());
            box.repaint();
            QApplication::processEvents();

            QElapsedTimer timer;
            timer.start();
            const double processorStart = ProcessorMilliseconds();
            files::RestoreText(box, savedTextFile);
            box.repaint();
            QApplication::processEvents();
            const qint64 wall = timer.elapsed();
            const double processor = ProcessorMilliseconds() - processorStart;
            const bool same = box.content() == text;

            const double boxStart = ProcessorMilliseconds();
            box.setContent(text);
            box.repaint();
            QApplication::processEvents();
            const double boxOnly = ProcessorMilliseconds() - boxStart;
            std::printf("restore %9lld characters, %-29s %6lld ms wall, %6.0f ms processor, of "
                        "which the text box %5.0f ms%s\n",
                        static_cast<long long>(size), kind.name, static_cast<long long>(wall),
                        processor, boxOnly, same ? "" : "  CONTENT DIFFERS");
            std::fflush(stdout);
        }
    }

    // Files at the size limit: Latin text (one character a byte, the most characters a file of
    // the limit can hold), and Chinese in GBK and in UTF-8.
    const struct {
        const char* name;
        QByteArray unit;
    } files[] = {
        {"Latin letters", QByteArrayLiteral("reading aloud ")},
        {"Chinese in GBK", toolkit::ToAnsi(kinds[2].unit)},
        {"Chinese in UTF-8", kinds[2].unit.toUtf8()},
    };
    const QString textFile = folder.filePath(QStringLiteral("text.txt"));
    for (const auto& file : files) {
        QByteArray bytes;
        bytes.reserve(toolkit::kMaxTextFileBytes);
        while (bytes.size() + file.unit.size() <= toolkit::kMaxTextFileBytes)
            bytes += file.unit;
        QFile out(textFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
        out.close();
        box.setContent(QString());
        box.repaint();
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        const double processorStart = ProcessorMilliseconds();
        const auto read = toolkit::ReadTextFile(textFile);
        const QString* text = std::get_if<QString>(&read);
        if (text == nullptr)
            return 1;
        box.setContent(*text);
        box.repaint();
        QApplication::processEvents();
        std::printf(
            "import %5.2f MiB file (the limit), %-17s %9lld characters %6lld ms wall, %6.0f "
            "ms processor\n",
            static_cast<double>(bytes.size()) / (1024 * 1024), file.name,
            static_cast<long long>(text->size()), static_cast<long long>(timer.elapsed()),
            ProcessorMilliseconds() - processorStart);
        std::fflush(stdout);
    }
    return 0;
}
