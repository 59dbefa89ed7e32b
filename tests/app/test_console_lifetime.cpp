// A single-supply console deleted, or closed with its window or the main
// window, in the middle of its sequences (identification, "Apply", preset
// recall, range change): nothing crashes, and nothing more is sent than the
// sequence's own ending allows. Run under the sanitizer build as well.
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "tests/app/shell_fixture.h"
#include "tests/named_control.h"

namespace {

enum class Phase { Identification, Apply, PresetRecall, RangeChange };
enum class Ending { DeleteConsole, DeleteMainWindow, CloseConsoleWindow, CloseMainWindow };

// Runs `act` once, as the supply receives the `nth` line (from now on) that
// starts with `mnemonic`: the console is then waiting for that line's reply.
void OnLine(SimEndpoint& supply, const QString& mnemonic, int nth, std::function<void()> act)
{
    auto seen = std::make_shared<int>(0);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&supply, &SimEndpoint::lineReceived, &supply,
                                   [=](const QString& line) {
                                       if (!line.startsWith(mnemonic) || ++*seen != nth)
                                           return;
                                       QObject::disconnect(*connection);
                                       act();
                                   });
}

} // namespace

Q_DECLARE_METATYPE(Phase)
Q_DECLARE_METATYPE(Ending)

class TestConsoleLifetime : public QObject {
    Q_OBJECT
private slots:
    void endingInTheMiddle_data();
    void endingInTheMiddle();
};

void TestConsoleLifetime::endingInTheMiddle_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("mnemonic"); // empty: a moment after the operator's click
    QTest::addColumn<int>("nth");
    QTest::addColumn<Ending>("ending");
    QTest::newRow("identification, console deleted") << Phase::Identification << "GALL" << 1 << Ending::DeleteConsole;
    QTest::newRow("identification, main window deleted")
        << Phase::Identification << "GALL" << 1 << Ending::DeleteMainWindow;
    QTest::newRow("identification, main window closed")
        << Phase::Identification << "GALL" << 1 << Ending::CloseMainWindow;
    QTest::newRow("Apply, right after the click, console deleted") << Phase::Apply << "" << 0 << Ending::DeleteConsole;
    QTest::newRow("Apply, at its GALL, console deleted") << Phase::Apply << "GALL" << 1 << Ending::DeleteConsole;
    QTest::newRow("Apply, at its GALL, main window closed") << Phase::Apply << "GALL" << 1 << Ending::CloseMainWindow;
    QTest::newRow("preset recall, at SABC, console deleted")
        << Phase::PresetRecall << "SABC" << 1 << Ending::DeleteConsole;
    QTest::newRow("preset recall, at GETS, main window deleted")
        << Phase::PresetRecall << "GETS" << 2 << Ending::DeleteMainWindow;
    QTest::newRow("preset recall, at GETS, console window closed")
        << Phase::PresetRecall << "GETS" << 2 << Ending::CloseConsoleWindow;
    QTest::newRow("range change, at SCHA, console deleted") << Phase::RangeChange << "SCHA" << 1 << Ending::DeleteConsole;
    QTest::newRow("range change, at its GALL, console window closed")
        << Phase::RangeChange << "GALL" << 1 << Ending::CloseConsoleWindow;
}

void TestConsoleLifetime::endingInTheMiddle()
{
    QFETCH(Phase, phase);
    QFETCH(QString, mnemonic);
    QFETCH(int, nth);
    QFETCH(Ending, ending);
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Shell s;
    QVERIFY(s.open(supply.port()));
    QPointer<MainFrm> c;
    if (phase != Phase::Identification) {
        c = s.openSingle();
        QVERIFY(c);
        QVERIFY(c->connected());
    }

    bool ended = false;
    int sentAtEnding = -1;
    auto end = [&] {
        ended = true;
        sentAtEnding = int(supply.received().size());
        switch (ending) {
        case Ending::DeleteConsole:
            delete s.window->singleConsole();
            break;
        case Ending::DeleteMainWindow:
            s.window.reset();
            break;
        case Ending::CloseConsoleWindow:
            s.window->singleConsole()->parentWidget()->close();
            break;
        case Ending::CloseMainWindow:
            s.window->close();
            break;
        }
    };
    if (!mnemonic.isEmpty())
        OnLine(supply, mnemonic, nth, end);

    switch (phase) {
    case Phase::Identification:
        s.window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
        c = s.window->singleConsole();
        QVERIFY(c);
        break;
    case Phase::Apply:
        QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("CmdSetPS_IP")), Qt::LeftButton);
        break;
    case Phase::PresetRecall:
        QTest::mouseClick(NamedControl<QRadioButton>(c, QStringLiteral("OptionABC(1)")), Qt::LeftButton);
        QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("Command3")), Qt::LeftButton);
        break;
    case Phase::RangeChange:
        QTest::mouseClick(NamedControl<QRadioButton>(c, QStringLiteral("Optionrange(1)")), Qt::LeftButton);
        QTest::mouseClick(NamedControl<QPushButton>(c, QStringLiteral("Command1")), Qt::LeftButton);
        break;
    }
    if (mnemonic.isEmpty())
        QTimer::singleShot(100, s.window.get(), end);

    if (ending == Ending::CloseMainWindow) {
        // The main window ends the application's loop once its console has gone.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        giveUp.start(15000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
    QVERIFY(QTest::qWaitFor([&] { return ended && c.isNull(); }, 10000));

    // Nothing goes out once the console has gone; a deleted console sends
    // nothing after the exchange it was waiting on.
    const int sent = int(supply.received().size());
    if (ending == Ending::DeleteConsole || ending == Ending::DeleteMainWindow)
        QCOMPARE(sent, sentAtEnding);
    QTest::qWait(1000);
    QCOMPARE(int(supply.received().size()), sent);
    if (ending == Ending::CloseConsoleWindow || ending == Ending::CloseMainWindow) {
        // A closed console finishes its sequence, then says goodbye.
        QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 1);
        QCOMPARE(supply.received().last(), QStringLiteral("ENDS"));
    } else {
        QCOMPARE(CountReceived(supply, QStringLiteral("ENDS")), 0);
    }
}

QTEST_MAIN(TestConsoleLifetime)
#include "test_console_lifetime.moc"
