#pragma once
// A step runner over a session on the simulated supply, its table loaded
// from the store, with the supply's replies under the test's control. No
// widget: the model tests and the step tab's tests build on it.
#include <memory>

#include "session_fixture.h"
#include "single/session/step_runner.h"
#include "step_link_fixture.h"
#include "step_rows.h"

struct StepRunnerOnSim : SessionOnSim, LineHooks {
    std::unique_ptr<StepRunner> runner;

    // Opens the store, the supply and the session, loads the table and,
    // when `identify`, identifies the supply; then forgets what the supply
    // received.
    bool openRunner(bool identify = true)
    {
        if (!openSession())
            return false;
        attach(supply);
        runner = std::make_unique<StepRunner>(session, *store);
        if (!runner->load())
            return false;
        if (identify && !QCoro::waitFor(session->ConnectSupply()))
            return false;
        supply.clearReceived();
        return true;
    }

    void startPolling() { session->TimerGETD().start(); }

    bool waitIdle(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return !runner->isRunning(); }, timeoutMs);
    }

    ~StepRunnerOnSim()
    {
        closeSession();
        runner.reset();
    }
};
