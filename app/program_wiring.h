#pragma once
#include <QObject>
#include <QPointer>

#include <memory>

class BenchEvents;
class BenchPrograms;
class MDIFrm;
class ProgramFrm;
class QAction;
class RemoteBench;

// The bench programs of the running program: over the supplies of the
// consoles that are open, reachable from the command server (PROG:...) and
// from the "Programs" menu entry, which opens ProgramFrm. A run cut short
// last time is reported at start-up and resumed only by the operator.
class ProgramWiring : public QObject {
    Q_OBJECT
public:
    ProgramWiring(MDIFrm& window, RemoteBench& bench, BenchEvents* events, const QString& storeFolder,
                  const QString& recordFolder, QObject* parent = nullptr);
    ~ProgramWiring() override;

    BenchPrograms& programs() { return *programs_; }
    QAction* menuEntry() const { return entry_; }
    ProgramFrm* window() const;
    void openWindow();

private:
    MDIFrm& window_;
    RemoteBench& bench_;
    std::unique_ptr<BenchPrograms> programs_;
    QAction* entry_ = nullptr;
    QPointer<ProgramFrm> frm_;
};
