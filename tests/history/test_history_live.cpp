// The history window opened from the main window's History entry while the
// single console records: following live, it shows the readings as the
// recorder writes them, and its readout gives the console's values.
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QtTest>

#include "history/history_chart_view.h"
#include "history/historyfrm.h"
#include "record/recorder.h"
#include "sim/sim_udp_supply.h"
#include "tests/app/shell_fixture.h"

class TestHistoryLive : public QObject {
    Q_OBJECT
private slots:
    void followsTheRecordingOfAConsole()
    {
        SimUdpSupply supply;
        QVERIFY(supply.listen());
        supply.model().setPresetVolts(0, 6.5f);
        QTemporaryDir dir;
        BenchEvents hub;
        Recorder recorder({dir.filePath(QStringLiteral("recordings")), QStringLiteral("test-bench"), {}});
        recorder.attach(&hub);
        Shell s;
        s.f.shared.events = &hub;
        QVERIFY(s.open(supply.port()));
        s.window->setRecordingFolder(recorder.settings().folder);
        QVERIFY(s.window->findChild<QAction*>(QStringLiteral("MnuHistory")));
        QCOMPARE(s.window->findChild<QAction*>(QStringLiteral("MnuHistory"))->text(), QStringLiteral("&History"));

        s.window->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
        s.window->findChild<QAction*>(QStringLiteral("MnuHistory"))->trigger();
        QPointer<HistoryFrm> history = s.window->historyWindow();
        QVERIFY(history);
        QCOMPARE(history->objectName(), QStringLiteral("HistoryFrm"));
        // It opens inside the main window, every control within its frame.
        auto* area = s.window->findChild<QWidget*>(QStringLiteral("MDIArea"));
        QWidget* frame = history->parentWidget();
        QVERIFY(QRect(QPoint(0, 0), static_cast<QAbstractScrollArea*>(area)->viewport()->size()).contains(frame->geometry()));
        QTRY_VERIFY(history->isVisible());
        for (const char* name : {"CmbRange", "DateFrom", "DateTo", "ChkFollow", "CmdFit", "CmdExportPng", "CmdPrint",
                                 "CmdExportCsv", "CursorReadout", "HistoryChart", "LblHistoryStatus"}) {
            auto* w = history->findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(w, name);
            const QRect at(w->mapTo(history.data(), QPoint(0, 0)), w->size());
            QVERIFY2(history->rect().contains(at) && w->isVisible(), name);
        }
        // A second click shows the same window.
        s.window->findChild<QAction*>(QStringLiteral("MnuHistory"))->trigger();
        QCOMPARE(s.window->historyWindow(), history.data());

        QVERIFY(s.openSingle());
        history->findChild<QCheckBox*>(QStringLiteral("ChkFollow"))->setChecked(true);
        HistoryModel& model = history->model();
        QTRY_VERIFY_WITH_TIMEOUT(model.availableSupplies().contains(SingleSupplyName()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(model.shownSupplies().contains(SingleSupplyName()), 5000);
        // The view follows now, and the growing file's readings come in.
        auto readings = [&] {
            qint64 n = 0;
            const ChartEnvelope& env = model.envelope(PlotColumns(history->chart()->chartLayout()));
            for (const SupplyEnvelope& e : env.supplies)
                for (const ColumnEnvelope& c : e.columns)
                    n += c.n;
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readings() >= 2, 10000);
        const qint64 first = readings();
        QTRY_VERIFY_WITH_TIMEOUT(readings() > first, 10000);
        QVERIFY(std::abs(model.view().to - BenchNowMs()) < 3000);

        // The readout at a cursor just behind now shows the console's volts.
        model.setCursor(HistoryModel::Cursor::A, BenchNowMs() - 1500);
        const QString text = history->findChild<QPlainTextEdit*>(QStringLiteral("CursorReadout"))->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("at A: ") + QString::number(ReadoutVoltageText(s.window->singleConsole()->session().readout()).toDouble(), 'f', 3)),
                 qPrintable(text));
        QVERIFY(s.closeSingle());
        recorder.stop();
    }
};

QTEST_MAIN(TestHistoryLive)
#include "test_history_live.moc"
