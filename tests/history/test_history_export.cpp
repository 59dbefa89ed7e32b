// The history window's exports: the CSV of a view is byte for byte what
// krn-record export writes for the same range and supplies; the chart as
// PNG, SVG and through the print preview; a long CSV export cancelled
// leaves no file.
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "ui/print_preview.h"
#include "ui/prompter.h"
#include "history/history_chart_view.h"
#include "history/historyfrm.h"
#include "history/model/csv_export_job.h"
#include "history_fixture.h"
#include "record/time_text.h"

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;

qint64 t0()
{
    return BerlinMs(2026, 12, 3, 23, 30, 0); // the hour crosses midnight: two day files
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScriptedPrompter* scriptedPrompter()
{
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter* raw = prompter.get();
    Prompter::install(std::move(prompter));
    return raw;
}

void showOnly(HistoryFrm& window, const QStringList& supplies)
{
    QTRY_VERIFY(window.model().catalogRead());
    auto* list = window.findChild<QListWidget*>(QStringLiteral("LstSupplies"));
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(supplies.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

} // namespace

class TestHistoryExport : public QObject {
    Q_OBJECT
    HistoryRecording rec;
    QTemporaryDir out;

private slots:
    void initTestCase()
    {
        UseBerlinTime();
        rec.constant(QStringLiteral("slot-00"), t0(), t0() + kHour, kSecond, 12340, 1500);
        rec.readings(QStringLiteral("slot-03"), t0() + 250, t0() + kHour, 2 * kSecond, [](qint64 t, qint64& mv, qint64& ma) {
            mv = 5000 + (t - t0()) / 1000;
            ma = 250;
            return (t / 1000) % 97 != 0;
        });
        rec.event(QStringLiteral("slot-00"), t0() + 5 * kMinute, QStringLiteral("output"), QStringLiteral("on=1"));
        QVERIFY(rec.finish());
        QVERIFY(out.isValid());
    }
    void cleanup()
    {
        Prompter::install(nullptr);
        SetPrintPreviewHook({});
    }

    void csvEqualsKrnRecordExport_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QStringList>("supplies");
        QTest::newRow("whole hour, both supplies")
            << t0() << t0() + kHour << QStringList{"slot-00", "slot-03"};
        QTest::newRow("ten minutes over midnight, one supply")
            << t0() + 25 * kMinute + 500 << t0() + 35 * kMinute << QStringList{"slot-03"};
    }
    void csvEqualsKrnRecordExport()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QStringList, supplies);
        HistoryFrm window(rec.dir.path());
        window.show();
        showOnly(window, supplies);
        window.model().applyRange({from, to});
        const QString ours = out.filePath(QStringLiteral("view-%1.csv").arg(QTest::currentDataTag()).replace(' ', '_'));
        scriptedPrompter()->setFileNames({ours});
        QSignalSpy done(&window.csvExport(), &CsvExportJob::finished);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdExportCsv")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QVERIFY(done.at(0).at(0).toBool());

        LocalTimeText times;
        QStringList args{QStringLiteral("export"), rec.dir.path(), QStringLiteral("--from"), times.format(from),
                         QStringLiteral("--to"), times.format(to - 1)};
        for (const QString& s : supplies)
            args << QStringLiteral("--supply") << s;
        const QString theirs = out.filePath(QStringLiteral("tool.csv"));
        args << QStringLiteral("-o") << theirs;
        QProcess tool;
        tool.start(QStringLiteral(KRN_RECORD_TOOL), args);
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 0);
        const QByteArray expected = readFile(theirs);
        QVERIFY(expected.count('\n') > 100);
        QCOMPARE(readFile(ours), expected);
    }

    void cancelledExportLeavesNoFile()
    {
        HistoryRecording big;
        // Three hours: more rows than the export writes before it first
        // looks at the cancel flag.
        big.constant(SlotSupplyName(0), t0(), t0() + 3 * kHour, kSecond, 1000, 100);
        QVERIFY(big.finish());
        CsvExportJob job;
        QSignalSpy done(&job, &CsvExportJob::finished);
        const QString path = out.filePath(QStringLiteral("cancelled.csv"));
        job.start(big.dir.path(), ViewExportRequest(t0(), t0() + 3 * kHour, {}), path);
        job.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(done.at(0).at(1).toBool(), true);
        QVERIFY(!QFile::exists(path));
    }

    void chartImages_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "CmdExportPng" << "chart.png";
        QTest::newRow("svg") << "CmdExportSvg" << "chart.svg";
    }
    void chartImages()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        HistoryFrm window(rec.dir.path());
        window.resize(1200, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.model().applyRange({t0(), t0() + kHour});
        QVERIFY(SettleHistory(window));
        const QString path = out.filePath(name);
        scriptedPrompter()->setFileNames({path});
        QTest::mouseClick(window.findChild<QPushButton*>(button), Qt::LeftButton);
        const QImage image(path);
        QVERIFY(!image.isNull());
        const QSize size = window.chart()->size();
        if (name.endsWith(QLatin1String(".svg")))
            QVERIFY(readFile(path).contains(QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(size.width()).arg(size.height()).toUtf8()));
        else
            QCOMPARE(image.size(), size);
        // The image shows what the window shows: the supply's line is there.
        const QColor colour = window.model().supplyColour(QStringLiteral("slot-00"));
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = QColor(image.pixel(x, y)) == colour;
        QVERIFY(found);
    }

    void printThroughThePreview()
    {
        HistoryFrm window(rec.dir.path());
        window.show();
        window.model().applyRange({t0(), t0() + kHour});
        const QString pdf = out.filePath(QStringLiteral("chart.pdf"));
        QString title;
        SetPrintPreviewHook([&](QWidget*, const PrintJob& job) {
            title = job.title;
            QVERIFY(RenderPdf(job, pdf));
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdPrint")), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("History"));
        QVERIFY(readFile(pdf).startsWith("%PDF"));
    }
};

QTEST_MAIN(TestHistoryExport)
#include "test_history_export.moc"
