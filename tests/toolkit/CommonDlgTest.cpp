// The file dialog component: the form's properties become the platform dialog's request, and the
// confirmed path is kept for the next time.
#include "toolkit/CommonDlg.h"
#include "fakes/ScriptedDialogs.h"

#include <QTest>

using toolkit::CommonDlg;

class CommonDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a filter in the form's "description|pattern|description|pattern" shape with
    // the name filters the platform dialog expects, "description (pattern)". The rows pin the edge
    // cases: a trailing empty or blank pair is dropped, a description with no pattern after it is
    // dropped, semicolons between patterns become spaces, and an empty filter gives an empty list.
    void filterBecomesNameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("one pair") << "Lirvane声音文件|*.wav"
                                  << QStringList{"Lirvane声音文件 (*.wav)"};
        QTest::newRow("two pairs") << "Lirvane-TXT|*.txt|Lirvane-log|*.log"
                                   << QStringList{"Lirvane-TXT (*.txt)", "Lirvane-log (*.log)"};
        QTest::newRow("closing bars and blanks") << "Text|*.txt||  " << QStringList{"Text (*.txt)"};
        QTest::newRow("several patterns")
            << "Sound|*.wav;*.flac" << QStringList{"Sound (*.wav *.flac)"};
        QTest::newRow("description without pattern")
            << "Text|*.txt|Lonely" << QStringList{"Text (*.txt)"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    // This calls the free function NameFiltersOf directly, so the conversion is checked without
    // building a dialog.
    void filterBecomesNameFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(toolkit::NameFiltersOf(filter), nameFilters);
    }

    // The options as the platform dialog gets them. A save dialog never insists that the file
    // exists (it would refuse every new name) and only a save dialog asks before overwriting.
    void request_data() {
        // Kind is carried as an int column, so the enum class can sit in the QTest table. With two
        // filters the valid indices are 0 and 1. The rows -3 and 2 expect selectedFilter 0, so an
        // initial filter out of range falls back to the first.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("initialFilter");
        QTest::addColumn<int>("selectedFilter");
        QTest::addColumn<bool>("fileMustExist");
        QTest::addColumn<bool>("confirmOverwrite");
        const int open = int(CommonDlg::Kind::Open);
        const int save = int(CommonDlg::Kind::Save);
        QTest::newRow("open") << open << 0 << 0 << true << false;
        QTest::newRow("save") << save << 0 << 0 << false << true;
        QTest::newRow("second filter") << save << 1 << 1 << false << true;
        QTest::newRow("negative filter") << open << -3 << 0 << true << false;
        QTest::newRow("filter beyond the list") << open << 2 << 0 << true << false;
    }
    void request() {
        QFETCH(int, kind);
        QFETCH(int, initialFilter);
        QFETCH(int, selectedFilter);
        QFETCH(bool, fileMustExist);
        QFETCH(bool, confirmOverwrite);
        // Every row sets both fileMustExist and promptBeforeOverwriting on the form. The expected
        // columns show that the request keeps only the one that fits the kind.
        CommonDlg dialog;
        dialog.kind = CommonDlg::Kind(kind);
        dialog.title = "请选择";
        dialog.filter = "A|*.txt|B|*.log";
        dialog.initialFilter = initialFilter;
        // ".txt|.log" is expected to come out as defaultSuffix "txt": only the first entry,
        // without its leading dot.
        dialog.defaultExtension = ".txt|.log";
        dialog.fileMustExist = true;
        dialog.promptBeforeOverwriting = true;
        const toolkit::FileDialogRequest request = dialog.Request();
        // save() turns Kind::Save into the same int that the kind column holds.
        QCOMPARE(request.save, kind == save());
        QCOMPARE(request.title, QString("请选择"));
        QCOMPARE(request.nameFilters, (QStringList{"A (*.txt)", "B (*.log)"}));
        QCOMPARE(request.selectedFilter, selectedFilter);
        QCOMPARE(request.defaultSuffix, QString("txt"));
        QCOMPARE(request.fileMustExist, fileMustExist);
        QCOMPARE(request.confirmOverwrite, confirmOverwrite);
    }

    // A confirmed path becomes the file name and the name shown next time; Cancel keeps both.
    void keepsTheConfirmedPath() {
        fakes::ScriptedDialogs dialogs;
        // The scripted answers are consumed one per Run, in order: a confirmed path, a Cancel
        // (nullopt), then another path.
        dialogs.fileAnswers = {"/home/u/a.txt", std::nullopt, "/home/u/b.txt"};
        CommonDlg dialog;
        QVERIFY(dialog.Run(dialogs));
        QCOMPARE(dialog.fileName, QString("/home/u/a.txt"));
        QVERIFY(!dialog.Run(dialogs));
        QCOMPARE(dialog.fileName, QString("/home/u/a.txt"));
        QVERIFY(dialog.Run(dialogs));
        QCOMPARE(dialog.fileName, QString("/home/u/b.txt"));
        // Each recorded request holds the fileName that the dialog was opened with. It is empty at
        // first and a.txt on the second run. It is a.txt again on the third run, because the
        // Cancel in between left it unchanged.
        QCOMPARE(dialogs.fileRequests.size(), 3);
        QCOMPARE(dialogs.fileRequests[0].fileName, QString());
        QCOMPARE(dialogs.fileRequests[1].fileName, QString("/home/u/a.txt"));
        QCOMPARE(dialogs.fileRequests[2].fileName, QString("/home/u/a.txt"));
    }

private:
    static int save() { return int(CommonDlg::Kind::Save); }
};

// The dialog is driven through scripted fakes and needs no widgets, so a GUI-less test main is
// enough.
QTEST_GUILESS_MAIN(CommonDlgTest)
#include "CommonDlgTest.moc"
