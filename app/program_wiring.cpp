#include "app/program_wiring.h"

#include <QAction>
#include <QMenuBar>
#include <QStatusBar>

#include "app/mdifrm.h"
#include "app/programfrm.h"
#include "multi/multifrm.h"
#include "multi/session/multi_session.h"
#include "programs/bench_programs.h"
#include "programs/program_progress.h"
#include "remote/remote_bench.h"
#include "single/mainfrm.h"
#include "single/session/single_supply.h"

ProgramWiring::ProgramWiring(MDIFrm& window, RemoteBench& bench, BenchEvents* events, const QString& storeFolder,
                             const QString& recordFolder, QObject* parent)
    : QObject(parent), window_(window), bench_(bench)
{
    BenchPrograms::Hooks hooks;
    hooks.supplies = [&window] {
        QList<Supply*> out;
        if (MainFrm* single = window.singleConsole())
            out << &single->session().supply();
        if (MultiFrm* multi = window.multiConsole())
            out << multi->sessionPtr()->supplies();
        return out;
    };
    const QString progress = ProgramProgressFile(storeFolder);
    hooks.keep = [progress](const QString& text) { KeepProgramProgress(progress, text); };
    hooks.kept = [progress] { return KeptProgramProgress(progress); };
    hooks.recordDir = recordFolder;
    programs_ = std::make_unique<BenchPrograms>(events, hooks);
    bench_.setPrograms(programs_.get());

    entry_ = window.menuBar()->addAction(QStringLiteral("&Programs"));
    entry_->setObjectName(QStringLiteral("MnuPrograms"));
    connect(entry_, &QAction::triggered, this, &ProgramWiring::openWindow);
    if (const QString cut = programs_->interrupted(); !cut.isEmpty())
        window.statusBar()->showMessage(
            QStringLiteral("The bench program %1 was interrupted: Programs → Resume goes on from there.").arg(cut));
}

ProgramWiring::~ProgramWiring()
{
    bench_.setPrograms(nullptr);
    delete frm_;
}

void ProgramWiring::openWindow()
{
    // Its own window, beside the consoles, as the alarm list.
    if (!frm_) {
        frm_ = new ProgramFrm(*programs_, &window_);
        frm_->setWindowFlag(Qt::Window);
        frm_->setAttribute(Qt::WA_DeleteOnClose);
        const QRect area = window_.geometry();
        frm_->resize(std::min(area.width() - 40, 1000), std::min(area.height() - 60, 720));
        frm_->move(area.topLeft() + QPoint(20, 40));
    }
    frm_->show();
    frm_->raise();
    frm_->activateWindow();
}

ProgramFrm* ProgramWiring::window() const
{
    return frm_;
}
