// The requests the poll tick serves: setpoints, the output toggle and the
// limits "Apply". The operator's controls and the command server (or MQTT)
// raise the same flags with the values they carry, so the tick serves them
// under the exchange lock with the same clamps.
#include "single/session/supply_session.h"

bool SupplySession::requestSetpoint(int index, const QString& boxText, RequestFrom from)
{
    if (closing() || index < 0 || index > 1)
        return false;
    if (from == RequestFrom::Operator && locks_.locked(LockedControl::Setpoints))
        return false;
    pendingSetpointTexts_[index] = boxText;
    requests_.setpointPending[index] = true;
    emit setpointTextShown(index, boxText);
    return true;
}

void SupplySession::clearSetpointRequests()
{
    requests_.setpointPending[0] = false;
    requests_.setpointPending[1] = false;
    emit setpointsCleared();
}

void SupplySession::requestOutputToggle()
{
    // While the step program runs it owns the output.
    if (outputTakesClicks())
        requests_.outputToggleRequested = true;
}

SupplySession::OutputRequest SupplySession::requestOutput(bool on)
{
    if (closing() || locks_.holds(LockHolder::StepProgram))
        return OutputRequest::Refused;
    if (identity_.outputOn == on)
        return OutputRequest::AlreadyThere;
    requests_.outputToggleRequested = true;
    return OutputRequest::Raised;
}

void SupplySession::requestLimits(const QString& uvlText, const QString& uclText)
{
    if (locks_.locked(LockedControl::LimitsApply))
        return;
    pendingLimitTexts_[0] = uvlText;
    pendingLimitTexts_[1] = uclText;
    requests_.limitsApplyRequested = true;
}
