// Loading, activation, the "PC Interface" frame and what the window shows
// of the supply's identification (the session runs ConnectSupply).
#include "single/mainfrm.h"

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/busy_cursor.h"
#include "common/number_format.h"
#include "ui/prompter.h"
#include "common/ipv4_address.h"
#include "link/closing_signal.h"
#include "link/command_set.h"
#include "link/local_addresses.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"
#include "single/output_switch.h"
#include "single/session/data_logger.h"
#include "single/session/roster_row.h"
#include "single/steps/step_tab.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/shared_state.h"
#include "store/store.h"

namespace {

// Host number of the default supply address on the local network, and the
// address used when there is no local address to derive it from.
constexpr int kDefaultSupplyHost = 100;
const char kFallbackSupplyIp[] = "192.168.0.100";

// Only four dotted decimal parts count as an address: shortened forms such
// as "192.168.1" would reach another host.
bool isIpv4(const QString& text)
{
    return IsDottedIpv4(text);
}

// A port number box: 0 to 65535 (0 lets the system choose a free local port).
bool parsePort(const QString& text, quint16* port)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 65535)
        return false;
    *port = static_cast<quint16>(value);
    return true;
}

} // namespace

QString MainFrm::DefaultRemoteIp(const QString& localIp)
{
    if (!isIpv4(localIp) || localIp == QLatin1String("0.0.0.0"))
        return QLatin1String(kFallbackSupplyIp);
    QStringList parts = localIp.split(QLatin1Char('.'));
    parts.last() = QString::number(kDefaultSupplyHost);
    return parts.join(QLatin1Char('.'));
}

QString MainFrm::defaultRemoteIp() const
{
    return DefaultRemoteIp(session_->link().Winsock1().localIp());
}

void MainFrm::readLinkSettings()
{
    RecordSet& sys = store_.sys();
    const QStringList locals = LocalIpv4Addresses();
    const QString localDefault = locals.isEmpty() ? QString() : locals.first();

    if (const auto stored = ReadSetting(sys, QLatin1String(SettingKey::RemoteIp))) {
        RemoteIp = *stored;
    } else {
        RemoteIp = DefaultRemoteIp(session_->link().Winsock1().localIp().isEmpty() ? localDefault : session_->link().Winsock1().localIp());
        WriteSetting(sys, QLatin1String(SettingKey::RemoteIp), RemoteIp);
    }
    parsePort(ReadSettingOrAdd(sys, QLatin1String(SettingKey::RemotePort), QString::number(DefaultSupplyPort)), &RemotePort);
    LocalIp = ReadSettingOrAdd(sys, QLatin1String(SettingKey::LocalIp), localDefault);
    parsePort(ReadSettingOrAdd(sys, QLatin1String(SettingKey::LocalPort), QString::number(DefaultSingleLocalPort)), &LocalPort);
    session_->link().LocalPort = LocalPort;
}

void MainFrm::BindLocalAddress()
{
    session_->link().LocalPort = LocalPort;
    const QString bound = session_->link().BindLocalAddress(ui.CmbIP->currentText());
    if (!bound.isEmpty())
        LocalIp = bound;
    ui.TxtIP[1]->setText(session_->link().Winsock1().localIp());
}

void MainFrm::openTransports()
{
    session_->link().Winsock1().setRemote(RemoteIp, RemotePort);
    ui.CmbIP->clear();
    bool selected = false;
    for (const QString& address : LocalIpv4Addresses()) {
        ui.CmbIP->addItem(address);
        if (address == LocalIp && !selected) {
            ui.CmbIP->setCurrentIndex(ui.CmbIP->count() - 1);
            BindLocalAddress();
            selected = true;
        }
    }
    if (!selected && ui.CmbIP->count() > 0) {
        ui.CmbIP->setCurrentIndex(0);
        BindLocalAddress();
    }
    ui.TxtIP[0]->setText(RemoteIp);
    ui.TxtIP[1]->setText(session_->link().Winsock1().localIp());
    ui.TxtPort[0]->setText(QString::number(session_->link().Winsock1().remotePort()));
    ui.TxtPort[1]->setText(QString::number(session_->link().Winsock1().localPort()));
}

void MainFrm::writeLinkPanels()
{
    ui.OptConnect[shared_.LinkMode == 0 ? 0 : 1]->setChecked(true);
    OptConnect_Click(shared_.LinkMode == 0 ? 0 : 1);
    SetPanel(ui, 1, shared_.LinkMode == 0 ? QStringLiteral("USB") : QStringLiteral("Ethernet"));
}

QCoro::Task<void> MainFrm::Form_Load()
{
    QPointer<MainFrm> self(this);
    SessionPtr session = session_;
    if (closing())
        co_return;
    session->Loading = true;
    shared_.MainFrmOpen = true;
    session->reportEvent(QStringLiteral("console_open"), QStringLiteral("console=single"));
    stepRunner->load();
    {
        BusyCursor busy;
        readLinkSettings();
        openTransports();
        const QString usb = ReadSettingOrAdd(store_.sys(), QLatin1String(SettingKey::UsbPort), QStringLiteral("1"));
        shared_.LinkMode = SettingInt16(usb);
        session->link().LinkMode = shared_.LinkMode;
        writeLinkPanels();
        session->SupplyAddress = QStringLiteral("00");
    }

    // Serial ports that open, then the one whose supply answers.
    {
        auto guard = co_await session->exchangeLock().guard();
        if (!self)
            co_return;
        BusyCursor busy;
        session->link().Comm1().close();
        serialPorts = ListSerialPorts(shared_.serialDevices);
        ui.CboPort->clear();
        for (const SerialPortEntry& entry : serialPorts)
            ui.CboPort->addItem(entry.name);
        const int chosen = co_await ProbeSerialPorts(&session->link(), serialPorts);
        if (!self)
            co_return;
        if (chosen >= 0)
            ui.CboPort->setCurrentIndex(chosen);
        CboPort_Click();
    }
    session->Loading = false;
}

QCoro::Task<void> MainFrm::Form_Activate()
{
    QPointer<MainFrm> self(this);
    if (closing() || unloading_)
        co_return;
    ui.CmbAddr->setCurrentIndex(0);
    co_await CmbAddr_Click();
    if (self)
        writeLinkPanels();
}

QCoro::Task<void> MainFrm::CmbAddr_Click()
{
    QPointer<MainFrm> self(this);
    SessionPtr session = session_;
    const QString address = ui.CmbAddr->currentText();
    auto guard = co_await session->exchangeLock().guard();
    if (!self || closing() || unloading_)
        co_return;
    dataLog->DrawLogGrid();
    session->TimerGETD().stop();
    if (identity().ratedV > 0)
        ClearSetpoints();
    session->SupplyAddress = address;
    co_await session->ConnectSupply();
    if (self && !closing() && !unloading_)
        session->TimerGETD().start();
}

void MainFrm::OptConnect_Click(int index)
{
    const bool ethernet = index == 1;
    ui.TxtIP[0]->setEnabled(ethernet);
    ui.TxtPort[0]->setEnabled(ethernet);
    ui.TxtPort[1]->setEnabled(ethernet);
    ui.CmbIP->setEnabled(ethernet);
    for (int label : {0, 1, 2, 3})
        ui.LabLAN[label]->setEnabled(ethernet);
    ui.CboPort->setEnabled(!ethernet);
    ui.LabLAN[4]->setEnabled(!ethernet);
}

void MainFrm::CboPort_Click()
{
    const int i = ui.CboPort->currentIndex();
    ui.portDevice->setText(i >= 0 && i < serialPorts.size() ? serialPorts[i].devicePath : QString());
}

void MainFrm::TxtIP_LostFocus(int index)
{
    ui.TxtIP[index]->setText(ui.TxtIP[index]->text().trimmed());
}

QString MainFrm::pcInterfaceProblem(int* portNumber, quint16* remotePort, quint16* localPort) const
{
    if (ui.OptConnect[0]->isChecked()) {
        *portNumber = ui.CboPort->currentText().mid(3).toInt();
        if (ui.CboPort->count() == 0 || *portNumber <= 0)
            return QStringLiteral("No serial port is available. Connect the supply's serial cable, or choose "
                                  "\"Ethernet\".");
    }
    const QString remoteIp = ui.TxtIP[0]->text().trimmed();
    if (!isIpv4(remoteIp))
        return QStringLiteral("The remote IP \"%1\" is not an IPv4 address.").arg(remoteIp);
    if (!parsePort(ui.TxtPort[0]->text(), remotePort) || *remotePort == 0)
        return QStringLiteral("The remote port \"%1\" is not a port number (1 to 65535).").arg(ui.TxtPort[0]->text());
    if (!parsePort(ui.TxtPort[1]->text(), localPort))
        return QStringLiteral("The local port \"%1\" is not a port number (0 to 65535).").arg(ui.TxtPort[1]->text());
    return QString();
}

void MainFrm::CmdSetPS_IP_Click()
{
    if (session_->locks().locked(LockedControl::LinkApply))
        return;
    // Everything is checked before the link is touched; a notice is shown
    // without holding the link, so the console goes on polling meanwhile.
    int portNumber = 0;
    quint16 remotePort = 0;
    quint16 localPort = 0;
    const QString problem = pcInterfaceProblem(&portNumber, &remotePort, &localPort);
    if (!problem.isEmpty()) {
        launch(showNotice(problem));
        return;
    }
    launch(applyPcInterface(ui.OptConnect[0]->isChecked(), portNumber, ui.TxtIP[0]->text().trimmed(), remotePort,
                            ui.CmbIP->currentText(), localPort));
}

QCoro::Task<void> MainFrm::showNotice(QString text)
{
    co_await Prompter::current().notice(this, text);
}

void MainFrm::applyLinkSettings(int linkMode, QString remoteIp, QString remotePort)
{
    ui.OptConnect[linkMode == 0 ? 0 : 1]->setChecked(true);
    OptConnect_Click(linkMode == 0 ? 0 : 1);
    ui.TxtIP[0]->setText(remoteIp.trimmed());
    ui.TxtPort[0]->setText(remotePort.trimmed());
    CmdSetPS_IP_Click();
}

QCoro::Task<void> MainFrm::applyPcInterface(bool serial, int portNumber, QString remoteIp, quint16 remotePort,
                                            QString localIp, quint16 localPort)
{
    QPointer<MainFrm> self(this);
    SessionPtr session = session_;
    auto guard = co_await session->exchangeLock().guard();
    if (!self || closing() || unloading_ || session->locks().locked(LockedControl::LinkApply))
        co_return;
    RecordSet& sys = store_.sys();
    SingleLink& link = session->link();

    if (serial) {
        shared_.LinkMode = 0;
        link.Comm1().close();
        for (const SerialPortEntry& entry : serialPorts)
            if (entry.number == portNumber)
                link.Comm1().setDevicePath(entry.devicePath);
    } else {
        shared_.LinkMode = 1;
    }
    link.LinkMode = shared_.LinkMode;
    writeLinkPanels();
    WriteSetting(sys, QLatin1String(SettingKey::UsbPort), QString::number(shared_.LinkMode));

    if (remoteIp != RemoteIp) {
        RemoteIp = remoteIp;
        WriteSetting(sys, QLatin1String(SettingKey::RemoteIp), RemoteIp);
    }
    if (remotePort != RemotePort) {
        RemotePort = remotePort;
        WriteSetting(sys, QLatin1String(SettingKey::RemotePort), QString::number(RemotePort));
    }
    if (localIp != LocalIp) {
        LocalIp = localIp;
        WriteSetting(sys, QLatin1String(SettingKey::LocalIp), LocalIp);
    }
    if (localPort != LocalPort) {
        LocalPort = localPort;
        WriteSetting(sys, QLatin1String(SettingKey::LocalPort), QString::number(LocalPort));
    }
    link.Winsock1().setRemote(RemoteIp, RemotePort);
    BindLocalAddress();
    ui.TxtPort[1]->setText(QString::number(LocalPort));

    co_await session->WaitSeconds(0.2f);
    if (!self)
        co_return;
    link.Text1().clear();
    co_await session->ConnectSupply();
}

RosterKey MainFrm::rosterKey() const
{
    const UdpTransport& socket = session_->link().Winsock1();
    return {socket.remoteHost(), socket.remotePort(), session_->link().LinkMode == 1, ui.CmbAddr->currentText()};
}

void MainFrm::lookUpRosterRow()
{
    RecordSet& roster = store_.multiPs();
    if (!FindRosterRow(roster, rosterKey())) {
        ui.TextDescrption->clear();
        ui.TextLocation->clear();
        DescriptionW.clear();
        DescriptionE.clear();
        DescriptionL.clear();
        return;
    }
    const Record& row = roster.current();
    DescriptionW = row.text(QStringLiteral("DescriptionW"));
    DescriptionE = row.text(QStringLiteral("DescriptionE"));
    DescriptionL = row.text(QStringLiteral("DescriptionL"));
    const QString location = row.text(QStringLiteral("Location"));
    ui.TextLocation->setText(location);
    SetPanel(ui, 2, QStringLiteral("Location: ") + location);
}

void MainFrm::identificationStarted()
{
    setCursor(Qt::BusyCursor);
    ui.CmbAddr->setEnabled(false);
    dataLogger->markNewestNotRead();
    LCD->hide();
    lookUpRosterRow();
}

void MainFrm::showIdentification(bool ok)
{
    const SupplyIdentity& id = identity();
    if (ok) {
        if (id.presetInUse >= 0)
            ui.OptionABC[id.presetInUse]->setChecked(true);
        const int range = id.rangeIndex.toInt();
        if (id.rangeIndex.size() == 1 && range >= 0 && range <= 2)
            ui.Optionrange[range]->setChecked(true);
        ui.TextUVL->setText(ShortestText(id.upperVoltageLimit) + QLatin1Char('V'));
        ui.TextUCL->setText(ShortestText(id.upperCurrentLimit) + QLatin1Char('A'));
        outputSwitch->SetOutputOn(id.outputOn);
        const int inUse = id.presetInUse >= 0 ? id.presetInUse : 0;
        ui.TextSetVC[0]->setText(FormatNumber(id.presetTable[inUse][0], QStringLiteral("0.0V")));
        ui.TextSetVC[1]->setText(FormatNumber(id.presetTable[inUse][1], QStringLiteral("0.00A")));
    } else {
        LCD->hide();
        ui.TextSetVC[0]->clear();
        ui.TextSetVC[1]->clear();
        ui.TextUVL->clear();
        ui.TextUCL->clear();
    }
    writeLinkPanels();
    if (ok) {
        SetPanel(ui, 4, QStringLiteral("MaxV : ") + ShortestText(id.ratedV) + QLatin1Char('V'));
        SetPanel(ui, 5, QStringLiteral("MaxC : ") + ShortestText(id.ratedC) + QLatin1Char('A'));
        SetPanel(ui, 7, QStringLiteral("UVL : ") + ShortestText(id.upperVoltageLimit) + QStringLiteral("V , UCL : ")
                            + ShortestText(id.upperCurrentLimit) + QLatin1Char('A'));
    } else {
        SetPanel(ui, 4, QStringLiteral("MaxV : 0V"));
        SetPanel(ui, 5, QStringLiteral("MaxC : 0A"));
        SetPanel(ui, 7, QStringLiteral("No Connection"));
    }
    SetPanel(ui, 6, dataLogger->samplingText());
    dataLog->resetChartScales(ok, id.ratedV, id.ratedC);

    EnableSetpointControls();
    dataLogger->markNewestNotRead();
    dataLogger->restartSampling();
    ui.CmbAddr->setEnabled(true);
    for (int i = 0; i < 3; ++i)
        if (ui.OptionABC[i]->isChecked())
            session_->PresetIndex = QString::number(i);
    unsetCursor();
    emit identified();
}
