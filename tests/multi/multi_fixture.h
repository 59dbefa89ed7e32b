#pragma once
// A multi-supply console on the offscreen platform against several
// in-process simulated supplies on loopback: a fresh store in a temporary
// folder whose roster rows reach them, the console's socket on an ephemeral
// local port, and a shut-down that waits until the console has gone.
#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "ui/prompter.h"
#include "tests/multi/multi_supplies.h"
#include "multi/multifrm.h"

// A control of a console found by its objectName (null when none has it).
template <class T>
T* Control(QObject* console, const QString& name)
{
    return console->findChild<T*>(name);
}
template <class T, size_t N>
T* Control(QObject* console, const char (&name)[N])
{
    return Control<T>(console, QString::fromLatin1(name));
}
// The multi-supply console's toolbar button at a position (2 .. 17).
inline QAction* ToolbarButton(QObject* console, int position)
{
    return Control<QAction>(console, QStringLiteral("Toolbar1Button(%1)").arg(position));
}

// Picks an entry of a combo box as a click on it does.
inline void ChooseEntry(QComboBox* box, const QString& entry)
{
    box->setCurrentIndex(box->findText(entry));
    emit box->activated(box->currentIndex());
}

class MultiFixture : public MultiSupplies {
public:
    QPointer<MultiFrm> console;
    ScriptedPrompter* prompter = nullptr;

    MultiFixture()
    {
        auto p = std::make_unique<ScriptedPrompter>();
        prompter = p.get();
        Prompter::install(std::move(p));
    }

    // Creates, shows and loads the console; waits for its first pass.
    bool start(quint16 localPort = 0, int timeoutMs = 15000)
    {
        console = new MultiFrm(*store, shared, &closing);
        console->session().setLocalPort(localPort);
        QSignalSpy shown(console.data(), &MultiFrm::passShown);
        console->resize(1100, 700);
        console->show();
        console->startLoad();
        return shown.count() > 0 || shown.wait(timeoutMs);
    }

    // Runs one more pass and waits for it.
    bool pass(int timeoutMs = 15000)
    {
        QSignalSpy shown(console.data(), &MultiFrm::passShown);
        MultiSession& s = console->session();
        s.launch(s.PollSupplies());
        return shown.count() > 0 || shown.wait(timeoutMs);
    }

    // A slot as the console shows it: live, or of a loaded group log.
    const SupplySlot& slot(int i) { return console->groupLogs().shownSlot(i); }

    bool closeConsole(int timeoutMs = 8000)
    {
        if (!console)
            return true;
        console->requestUnload();
        return QTest::qWaitFor([this] { return console.isNull(); }, timeoutMs);
    }

    ~MultiFixture()
    {
        if (console && !closeConsole())
            qWarning("the console did not shut down");
        Prompter::install(nullptr);
    }
};
