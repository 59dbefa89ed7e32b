#pragma once
// A single-supply console on the offscreen platform against an in-process
// simulated supply on loopback: a fresh store in a temporary folder whose
// link settings reach the supply, the console shown and loaded, and a
// shut-down that waits until the console has gone.
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

#include "link/closing_signal.h"
#include "sim/sim_endpoint.h"
#include "sim/sim_udp_supply.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"
#include "single/session/data_logger.h"
#include "single/session/single_console.h"
#include "single/session/supply_descriptions.h"
#include "single/session/waveform_program.h"
#include "single/session/step_runner.h"
#include "single/mainfrm.h"
#include "tests/single/session_fixture.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

// A simulated supply on UDP whose replies a test may rewrite (for reply
// contents the model never produces, e.g. regulation digit "3").
class RewritingUdpSupply : public SimEndpoint {
public:
    // Gets the command line and the model's reply; returns what is sent.
    std::function<QByteArray(const QString& line, const QByteArray& reply)> rewrite;

    RewritingUdpSupply()
    {
        QObject::connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                const QHostAddress to = d.senderAddress();
                const quint16 toPort = quint16(d.senderPort());
                QByteArray line = d.data();
                while (line.endsWith('\r'))
                    line.chop(1);
                const QString text = QString::fromLatin1(line);
                process(line, [this, text, to, toPort](const QByteArray& reply) {
                    socket_.writeDatagram(rewrite ? rewrite(text, reply) : reply, to, toPort);
                });
            }
        });
    }
    bool listen() { return socket_.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket_.localPort(); }

private:
    QUdpSocket socket_;
};

// Drops the replies to chosen command lines: the next `count` lines starting
// with `mnemonic` get no answer. It drives the supply's silent fault line by
// line, so do not set faults().silent yourself while one is installed.
class ReplyDropper {
public:
    explicit ReplyDropper(SimEndpoint& supply)
        : supply_(supply)
    {
        connection_ = QObject::connect(&supply, &SimEndpoint::lineReceived, &supply, [this](const QString& line) {
            bool drop = false;
            if (count_ > 0 && line.startsWith(mnemonic_)) {
                --count_;
                drop = true;
            }
            supply_.faults().silent = drop;
        });
    }
    ~ReplyDropper() { QObject::disconnect(connection_); }

    void drop(const QString& mnemonic, int count)
    {
        mnemonic_ = mnemonic;
        count_ = count;
    }
    int pending() const { return count_; }

private:
    SimEndpoint& supply_;
    QMetaObject::Connection connection_;
    QString mnemonic_;
    int count_ = 0;
};

// How many of the received lines start with `mnemonic`.
inline int CountReceived(const SimEndpoint& supply, const QString& mnemonic)
{
    int n = 0;
    for (const QString& line : supply.received())
        if (line.startsWith(mnemonic))
            ++n;
    return n;
}

// The console's serial port entry for `devicePath` (e.g. a simulated
// supply's pseudo-terminal), or -1.
inline int SerialEntryFor(const MainFrm* console, const QString& devicePath)
{
    for (int i = 0; i < console->serialPortEntries().size(); ++i)
        if (console->serialPortEntries()[i].devicePath == devicePath)
            return i;
    return -1;
}

class ConsoleFixture {
public:
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    SharedState shared;
    ClosingSignal closing;
    QPointer<MainFrm> console;

    // Opens a new store whose link settings reach 127.0.0.1:remotePort from
    // an ephemeral local port, over Ethernet. False (with a test failure
    // message) when the store does not open.
    bool openStore(quint16 remotePort)
    {
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store) {
            qWarning("store did not open: %s", qPrintable(opened.error));
            return false;
        }
        store = std::move(opened.store);
        return StoreLoopbackLinkRows(*store, remotePort);
    }

    QString setting(const QString& key) { return ReadSetting(store->sys(), key).value_or(QStringLiteral("<none>")); }

    // Creates, shows and loads the console; does not wait for anything.
    MainFrm* startConsole()
    {
        console = new MainFrm(*store, shared, &closing);
        console->resize(1180, 760);
        console->show();
        console->startLoad();
        return console;
    }

    // Starts the console and waits for its first identification to finish.
    // True when it finished (successfully or not) within the time.
    bool startAndIdentify(int timeoutMs = 6000)
    {
        console = new MainFrm(*store, shared, &closing);
        QSignalSpy identified(console.data(), &MainFrm::identified);
        console->resize(1180, 760);
        console->show();
        console->startLoad();
        return identified.count() > 0 || identified.wait(timeoutMs);
    }

    // Runs the console's shut-down and waits until it has been destroyed.
    // Waits with qWaitFor, not QSignalSpy::wait: the latter returns at once
    // once the test has failed, and the fixture also closes after a failure.
    bool closeConsole(int timeoutMs = 5000)
    {
        if (!console)
            return true;
        console->requestUnload();
        return QTest::qWaitFor([this] { return console.isNull(); }, timeoutMs);
    }

    ~ConsoleFixture()
    {
        // A console that does not go in time is left alone: destroying it
        // under its running sequences would only crash a later test.
        if (console && !closeConsole())
            qWarning("the console did not shut down");
    }
};

// A console on a simulated supply of its own (UDP on loopback). Set up the
// supply's model through `supply` before start(); each finished poll tick
// records how many lines the supply had received by then.
class SupplyConsoleFixture : public ConsoleFixture {
public:
    static constexpr int kSequenceMs = 8000;

    SimUdpSupply supply;
    QList<int> tickEnds;

    bool start()
    {
        if (!supply.listen() || !dir.isValid() || !openStore(supply.port()))
            return false;
        startConsole();
        QObject::connect(console, &MainFrm::tickDone, console,
                         [this] { tickEnds.append(int(supply.received().size())); });
        console->activateWindow();
        return QTest::qWaitForWindowActive(console);
    }

    // Waits for `ticks` more completed poll ticks.
    bool waitTicks(int ticks)
    {
        const qsizetype target = tickEnds.size() + ticks;
        return QTest::qWaitFor([&] { return tickEnds.size() >= target; }, kSequenceMs);
    }

    QStringList received() const { return supply.received(); }

    template <typename T> T* find(const QString& name) const { return console->findChild<T*>(name); }
    QLineEdit* box(const QString& name) const { return find<QLineEdit>(name); }

    ~SupplyConsoleFixture()
    {
        // The console goes before its supply does, and says goodbye once.
        if (!console)
            return;
        supply.faults() = SimFaults{};
        QSignalSpy unloaded(console.data(), &MainFrm::unloaded);
        if (!closeConsole(kSequenceMs))
            qWarning("the console did not finish its shut-down");
        QCOMPARE(unloaded.count(), 1);
    }
};

