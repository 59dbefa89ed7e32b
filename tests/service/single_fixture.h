#pragma once
// krn-benchd --single as a child process over a store in a temporary folder
// whose link settings reach an in-process simulated supply on loopback UDP,
// and whose step table E_ holds the rows a test gives. The store is written
// before the service starts and closed again, as an operator's GUI leaves it.
#include <QTemporaryDir>

#include "sim/sim_udp_supply.h"
#include "single/session/step_table_store.h"
#include "store/store.h"
#include "store/store_location.h"
#include "tests/single/session_fixture.h"
#include "tests/service/service_child.h"
#include "tests/single/step_rows.h"

class SingleServiceFixture : public ServiceChild {
public:
    QTemporaryDir dir;
    SimUdpSupply supply;

    ~SingleServiceFixture() { killService(); }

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
    bool start(const QStringList& args) { return startService(args, "single: supply"); }
};
