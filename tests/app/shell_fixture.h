#pragma once
// A main window over a console fixture's store, on the offscreen platform:
// "Single" opens the console, the operator's close takes it away again.
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "app/mdifrm.h"
#include "tests/single/console_fixture.h"

// A main window over the fixture's store, closed at the end of the test.
struct Shell {
    ConsoleFixture f;
    std::unique_ptr<MDIFrm> window;

    bool open(quint16 remotePort)
    {
        if (!f.openStore(remotePort))
            return false;
        window = std::make_unique<MDIFrm>(*f.store, f.shared);
        window->show();
        return true;
    }
    // "Single", then waits for the first identification to finish.
    MainFrm* openSingle()
    {
        window->findChild<QAction*>(QStringLiteral("MnuSC_S"))->trigger();
        MainFrm* c = window->singleConsole();
        if (!c)
            return nullptr;
        QSignalSpy identified(c, &MainFrm::identified);
        if (!QTest::qWaitFor([&] { return identified.count() > 0; }, 6000))
            return nullptr;
        return c;
    }
    // Closes the console's window as the operator does; true once it is gone.
    bool closeSingle()
    {
        QPointer<MainFrm> c = window ? window->singleConsole() : nullptr;
        if (!c)
            return true;
        c->parentWidget()->close();
        return QTest::qWaitFor([&] { return c.isNull(); }, 5000);
    }
    ~Shell()
    {
        closeSingle();
    }
};
