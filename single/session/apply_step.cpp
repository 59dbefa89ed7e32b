#include "single/session/apply_step.h"

QCoro::Task<StepResult> ApplyStep(std::shared_ptr<StepLink> link, StepCommand step,
                                  std::shared_ptr<const StepRunToken> token)
{
    // What a reply reports stays true after a stop: the supply took the
    // command, so the results are recorded before the token is checked.
    StepResult result;
    const auto stopped = [&] {
        result.stopped = token->stopped;
        return result.stopped;
    };
    if (stopped())
        co_return result;

    const QString setd = SetdParameter(step.presetIndex, step.volts, step.amps);
    QString reply = co_await link->Exchange(QStringLiteral("SETD"), setd, SetdTiming);
    result.setpointsTaken = ContainsOk(reply);
    if (stopped())
        co_return result;
    co_await link->WaitSeconds(SetdTiming.pause);
    if (stopped())
        co_return result;
    if (!result.setpointsTaken) {
        const ExchangeTiming resend{SetdTiming.minLength, SetdTiming.timeout, 0.0f};
        reply = co_await link->Exchange(QStringLiteral("SETD"), setd, resend);
        result.setpointsTaken = ContainsOk(reply);
        if (stopped())
            co_return result;
    }
    if (!result.setpointsTaken) {
        // The fall-back keeps the lengths, time-outs and pauses of "SETD".
        co_await link->Exchange(QStringLiteral("VOLT"), SingleVoltParameter(step.presetIndex, step.volts), SetdTiming);
        if (stopped())
            co_return result;
        reply = co_await link->Exchange(QStringLiteral("CURR"), SingleCurrParameter(step.presetIndex, step.amps),
                                        SetdTiming);
        result.setpointsTaken = ContainsOk(reply);
        if (stopped())
            co_return result;
    }

    if (step.outputOn != step.outputShownOn) {
        // The step program sends "SOUT" without a pause before it.
        const ExchangeTiming sout{SoutTiming.minLength, SoutTiming.timeout, 0.0f};
        reply = co_await link->Exchange(QStringLiteral("SOUT"), SoutParameter(step.outputOn), sout);
        result.outputSwitched = ContainsOk(reply);
        stopped();
    }
    co_return result;
}
