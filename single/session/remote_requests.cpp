// Requests that come from outside the window (the command server, MQTT):
// they raise the same flags as the operator's controls, so the poll tick
// serves them under the exchange lock with the operator's clamps, and the
// window shows them.
#include "single/session/supply_session.h"

bool SupplySession::requestSetpoint(int index, const QString& boxText)
{
    SessionControls* c = controls();
    if (!c || closing() || index < 0 || index > 1)
        return false;
    c->setSetpointText(index, boxText);
    requests.setpointPending[index] = true;
    return true;
}

SupplySession::OutputRequest SupplySession::requestOutput(bool on)
{
    SessionControls* c = controls();
    if (!c || closing() || !c->outputSwitchAccepted())
        return OutputRequest::Refused;
    if (OutputIsOff(c->outputPicture()) == !on)
        return OutputRequest::AlreadyThere;
    requests.outputToggleRequested = true;
    return OutputRequest::Raised;
}
