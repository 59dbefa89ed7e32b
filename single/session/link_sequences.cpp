// The sequences over the link itself: opening it from the stored settings,
// the serial probe, the supply address, "Apply" of new settings and the
// shut-down.
#include "single/session/supply_session.h"

#include "link/local_addresses.h"
#include "store/shared_state.h"
#include "store/store.h"

QCoro::Task<void> SupplySession::load()
{
    if (closing())
        co_return;
    loading_ = true;
    openLink();
    supplyAddress_ = QStringLiteral("00");
    co_await probeSerialPorts();
    loading_ = false;
}

void SupplySession::openLink()
{
    const QStringList locals = LocalIpv4Addresses();
    const QString first = locals.isEmpty() ? QString() : locals.first();
    const QString socketIp = link_.udp().localIp();
    settings_ = LoadLinkSettings(store_.sys(), socketIp.isEmpty() ? first : socketIp, first);
    link_.udp().setRemote(settings_.remoteIp, settings_.remotePort);
    link_.setLocalPort(settings_.localPort);
    if (!locals.isEmpty())
        bindLocalAddress(locals.contains(settings_.localIp) ? settings_.localIp : first);
    shared_.LinkMode = qint16(settings_.linkMode);
    link_.setLinkMode(settings_.linkMode);
    emit linkSettingsChanged();
}

void SupplySession::bindLocalAddress(const QString& address)
{
    link_.setLocalPort(settings_.localPort);
    const QString bound = link_.BindLocalAddress(address);
    if (!bound.isEmpty())
        settings_.localIp = bound;
}

QCoro::Task<void> SupplySession::probeSerialPorts()
{
    auto guard = co_await exchangeLock().guard();
    if (closing())
        co_return;
    link_.serial().close();
    const QList<SerialPortEntry> ports = ListSerialPorts(shared_.serialDevices);
    const int chosen = co_await ::ProbeSerialPorts(&link_, ports);
    if (closing())
        co_return;
    emit serialPortsFound(ports, chosen);
}

QCoro::Task<void> SupplySession::changeAddress(QString address)
{
    auto guard = co_await exchangeLock().guard();
    if (closing() || unloading_)
        co_return;
    emit addressChanging();
    pollTimer_.stop();
    if (identity_.ratedV > 0)
        clearSetpointRequests();
    supplyAddress_ = address;
    co_await ConnectSupply();
    if (!closing() && !unloading_)
        pollTimer_.start();
}

QCoro::Task<void> SupplySession::applyLinkSettings(LinkSettings wanted)
{
    auto guard = co_await exchangeLock().guard();
    if (closing() || unloading_ || locks_.locked(LockedControl::LinkApply))
        co_return;
    wanted.linkMode = wanted.linkMode == 0 ? 0 : 1;
    if (wanted.linkMode == 0) {
        link_.serial().close();
        if (!wanted.serialDevice.isEmpty())
            link_.serial().setDevicePath(wanted.serialDevice);
    }
    shared_.LinkMode = qint16(wanted.linkMode);
    link_.setLinkMode(wanted.linkMode);
    SaveLinkSettings(store_.sys(), settings_, wanted);
    settings_ = wanted;
    link_.udp().setRemote(settings_.remoteIp, settings_.remotePort);
    bindLocalAddress(settings_.localIp);
    emit linkSettingsChanged();

    co_await WaitSeconds(0.2f);
    if (closing())
        co_return;
    link_.replies().clear();
    co_await ConnectSupply();
}

QCoro::Task<void> SupplySession::shutDown()
{
    unloading_ = true;
    link_.udp().close();
    co_await SayGoodbye();
    clearSetpointRequests();
}
