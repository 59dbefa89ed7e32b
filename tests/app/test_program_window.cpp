// The bench program window on the offscreen platform: a file shown and saved
// back byte for byte, cells checked as they are typed, and a refused run
// that says why.
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "tests/programs/example_program.h"

#include "app/programfrm.h"
#include "common/bench_events.h"
#include "programs/bench_programs.h"
#include "programs/program_writer.h"

class TestProgramWindow : public QObject {
    Q_OBJECT
private slots:
    void fileRoundTripsThroughTheEditor()
    {
        BenchEvents events;
        BenchPrograms programs(&events, {});
        ProgramFrm frm(programs);
        frm.resize(1280, 860);
        frm.show();
        QVERIFY(frm.showText(kExampleProgram, QStringLiteral("burn-in.json")));
        QString why;
        // Unchanged: the very bytes that were opened.
        QCOMPARE(frm.fileText(&why).value_or(QByteArray()), kExampleProgram);
        auto* grid = frm.findChild<QTableWidget*>(QStringLiteral("GridSteps"));
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 5);
        QCOMPARE(grid->item(3, 5)->text(), QStringLiteral("current_below"));
        // Edited: the program as the editor holds it, which reads back the same.
        grid->item(1, 3)->setText(QStringLiteral("45"));
        const QByteArray edited = frm.fileText(&why).value_or(QByteArray());
        QVERIFY2(!edited.isEmpty(), qPrintable(why));
        const ProgramReadResult again = ReadProgram(edited);
        QVERIFY2(again.program, qPrintable(again.error));
        QCOMPARE(again.program->steps[1].rampS, 45.0);
        QCOMPARE(again.program->repeat, 3);
        QCOMPARE(again.program->steps[3].timeoutS, std::optional<double>(600));
        QCOMPARE(WriteProgram(*again.program), edited);
        if (!qEnvironmentVariableIsEmpty("KRN_SCREENSHOT_DIR"))
            frm.grab().save(qEnvironmentVariable("KRN_SCREENSHOT_DIR") + QStringLiteral("/program-window.png"));
    }

    void cellsAreCheckedAsTheyAreTyped_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("negative voltage") << 0 << "-3" << "not below 0";
        QTest::newRow("word for a number") << 4 << "ten" << "a number";
        QTest::newRow("output") << 2 << "maybe" << "on, off or empty";
        QTest::newRow("condition") << 5 << "temperature_above" << "a condition";
        QTest::newRow("zero ramp") << 3 << "0" << "above 0";
    }
    void cellsAreCheckedAsTheyAreTyped()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        BenchEvents events;
        BenchPrograms programs(&events, {});
        ProgramFrm frm(programs);
        frm.show();
        QVERIFY(frm.showText(kExampleProgram, QStringLiteral("burn-in.json")));
        auto* grid = frm.findChild<QTableWidget*>(QStringLiteral("GridSteps"));
        grid->setItem(0, column, new QTableWidgetItem(text));
        QVERIFY2(grid->item(0, column)->toolTip().startsWith(reason), qPrintable(grid->item(0, column)->toolTip()));
        QString why;
        QVERIFY(!frm.fileText(&why));
        QVERIFY2(why.contains(reason), qPrintable(why));
        auto* message = frm.findChild<QLabel*>(QStringLiteral("LblMessage"));
        QVERIFY(message->text().contains(reason));
        // Run refuses it too, and nothing starts.
        QTest::mouseClick(frm.findChild<QPushButton*>(QStringLiteral("CmdRun")), Qt::LeftButton);
        QVERIFY(message->text().startsWith(QStringLiteral("Not run:")));
        QCOMPARE(programs.runner().state(), ProgramState::Idle);
    }

    void runOnMissingSuppliesIsRefusedWithTheReason()
    {
        BenchEvents events;
        BenchPrograms programs(&events, {});
        ProgramFrm frm(programs);
        frm.show();
        QVERIFY(frm.showText(kExampleProgram, QStringLiteral("burn-in.json")));
        QTest::mouseClick(frm.findChild<QPushButton*>(QStringLiteral("CmdRun")), Qt::LeftButton);
        QCOMPARE(frm.findChild<QLabel*>(QStringLiteral("LblMessage"))->text(),
                 QStringLiteral("Not run: slot-00: no such supply on this bench"));
    }
};

QTEST_MAIN(TestProgramWindow)
#include "test_program_window.moc"
