// Renders the main window and the single-supply console on each of its tabs,
// connected to an in-process simulated supply, to PNG files.
//   krn-screenshots OUTDIR            (run with QT_QPA_PLATFORM=offscreen;
//                                      QT_SCALE_FACTOR=2 for 200 %)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "app/mdifrm.h"
#include "sim/sim_udp_supply.h"
#include "single/log/data_log_tab.h"
#include "single/mainfrm.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool save(QWidget* w, const QString& path)
{
    const bool ok = w->grab().save(path);
    QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << "\n";
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KRN Control"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outDir);

    SimUdpSupply supply;
    if (!supply.listen()) {
        QTextStream(stderr) << "cannot start the simulated supply\n";
        return 1;
    }
    supply.model().setOutputOn(true);

    QTemporaryDir storeDir;
    OpenStoreResult opened = OpenStore(storeDir.path(), QLatin1String(DefaultStorePassword));
    if (!opened.store) {
        QTextStream(stderr) << opened.error << "\n";
        return 1;
    }
    Store& store = *opened.store;
    WriteSetting(store.sys(), QStringLiteral("Remote_IP"), QStringLiteral("127.0.0.1"));
    WriteSetting(store.sys(), QStringLiteral("Remote_Port"), QString::number(supply.port()));
    WriteSetting(store.sys(), QStringLiteral("Local_IP"), QStringLiteral("127.0.0.1"));
    WriteSetting(store.sys(), QStringLiteral("Local_port"), QStringLiteral("0"));

    SharedState shared;
    MDIFrm window(store, shared);
    window.show();
    pump(200);
    save(&window, outDir + QStringLiteral("/main_window.png"));

    window.MnuSC_S->trigger();
    MainFrm* console = window.singleConsole();
    QElapsedTimer waited;
    waited.start();
    while (console && !console->connected() && waited.elapsed() < 5000)
        pump(50);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(console->parentWidget()))
        sub->showMaximized();
    pump(8000); // live readings and a few log samples

    const char* names[5] = {"tab0_waveform", "tab1", "tab2_steps", "tab3_datalog", "tab4_setting"};
    for (int i : {0, 2, 3, 4}) {
        console->ui.Tab1->setCurrentIndex(i);
        pump(400);
        save(&window, outDir + QStringLiteral("/console_%1.png").arg(QLatin1String(names[i])));
    }
    return 0;
}
