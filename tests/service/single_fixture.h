#pragma once
// krn-benchd --single as a child process over a store in a temporary folder
// whose link settings reach an in-process simulated supply on loopback UDP,
// and whose step table E_ holds the rows a test gives. The store is written
// before the service starts and closed again, as an operator's GUI leaves it.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "sim/sim_udp_supply.h"
#include "single/session/step_table_store.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/single/session_fixture.h"
#include "tests/single/step_rows.h"

class SingleServiceFixture {
public:
    QTemporaryDir dir;
    SimUdpSupply supply;
    QProcess service;
    QByteArray log;

    SingleServiceFixture()
    {
        service.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&service, &QProcess::readyReadStandardError, [this] { log += service.readAllStandardError(); });
    }
    ~SingleServiceFixture()
    {
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished(5000);
        }
    }

    QString recordings() const { return dir.filePath(QStringLiteral("recordings")); }

    // Starts the supply and stores the link settings that reach it, and
    // `steps` as the first rows of the step table.
    bool prepare(const StepRows& steps = {})
    {
        if (!supply.listen())
            return false;
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        if (!opened.store || !StoreLoopbackLinkRows(*opened.store, supply.port()))
            return false;
        const std::optional<StepRows> table = LoadStepTable(opened.store->db());
        return table && SaveStepTable(opened.store->db(), WithSteps(*table, steps)).ok();
    }

    QStringList arguments(const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--store-dir"), dir.path(), QStringLiteral("--single"),
                           QStringLiteral("--bench-name"), QStringLiteral("test")} +
               more;
    }

    // Starts the service; true once its first identification has finished.
    bool start(const QStringList& args)
    {
        log.clear();
        service.start(QStringLiteral(KRN_BENCHD), args);
        return service.waitForStarted(5000) && waitForLog("single: supply", 10000);
    }

    bool waitForLog(const char* text, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return log.contains(text) || service.state() == QProcess::NotRunning; },
                               timeoutMs) &&
               log.contains(text);
    }

    void signal(int number) { ::kill(pid_t(service.processId()), number); }

    bool waitForEnd(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return service.state() == QProcess::NotRunning; }, timeoutMs);
    }
};
