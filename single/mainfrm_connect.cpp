// Loading, activation, the "PC Interface" frame and the identification of the
// supply (ConnectSupply).
#include "single/mainfrm.h"

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/helpers/busy_cursor.h"
#include "common/number_format.h"
#include "app/helpers/prompter.h"
#include "link/closing_signal.h"
#include "link/command_set.h"
#include "link/local_addresses.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"
#include "single/output_switch.h"
#include "store/settings.h"
#include "store/shared_state.h"
#include "store/store.h"

namespace {

// Host number of the default supply address on the local network, and the
// address used when there is no local address to derive it from.
constexpr int kDefaultSupplyHost = 100;
const char kFallbackSupplyIp[] = "192.168.0.100";

bool isIpv4(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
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
    return DefaultRemoteIp(link_.Winsock1().localIp());
}

void MainFrm::readLinkSettings()
{
    RecordSet& sys = store_.sys();
    const QStringList locals = LocalIpv4Addresses();
    const QString localDefault = locals.isEmpty() ? QString() : locals.first();

    if (const auto stored = ReadSetting(sys, QStringLiteral("Remote_IP"))) {
        RemoteIp = *stored;
    } else {
        RemoteIp = DefaultRemoteIp(link_.Winsock1().localIp().isEmpty() ? localDefault : link_.Winsock1().localIp());
        WriteSetting(sys, QStringLiteral("Remote_IP"), RemoteIp);
    }
    parsePort(ReadSettingOrAdd(sys, QStringLiteral("Remote_Port"), QStringLiteral("4001")), &RemotePort);
    LocalIp = ReadSettingOrAdd(sys, QStringLiteral("Local_IP"), localDefault);
    parsePort(ReadSettingOrAdd(sys, QStringLiteral("Local_port"), QStringLiteral("6008")), &LocalPort);
    link_.LocalPort = LocalPort;
}

void MainFrm::BindLocalAddress()
{
    link_.LocalPort = LocalPort;
    const QString bound = link_.BindLocalAddress(ui.CmbIP->currentText());
    if (!bound.isEmpty())
        LocalIp = bound;
    ui.TxtIP[1]->setText(link_.Winsock1().localIp());
}

void MainFrm::openTransports()
{
    link_.Winsock1().setRemote(RemoteIp, RemotePort);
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
    ui.TxtIP[1]->setText(link_.Winsock1().localIp());
    ui.TxtPort[0]->setText(QString::number(link_.Winsock1().remotePort()));
    ui.TxtPort[1]->setText(QString::number(link_.Winsock1().localPort()));
}

void MainFrm::writeLinkPanels()
{
    ui.OptConnect[shared_.LinkMode == 0 ? 0 : 1]->setChecked(true);
    OptConnect_Click(shared_.LinkMode == 0 ? 0 : 1);
    SetPanel(ui, 1, shared_.LinkMode == 0 ? QStringLiteral("USB") : QStringLiteral("Ethernet"));
}

QCoro::Task<void> MainFrm::Form_Load()
{
    if (closing())
        co_return;
    BusyCursor busy;
    Loading = true;
    link_.Loading = true;
    shared_.MainFrmOpen = true;

    readLinkSettings();
    openTransports();
    const QString usb = ReadSettingOrAdd(store_.sys(), QStringLiteral("UsbPort"), QStringLiteral("1"));
    shared_.LinkMode = static_cast<qint16>(SettingNumber(usb));
    link_.LinkMode = shared_.LinkMode;
    writeLinkPanels();
    SupplyAddress = QStringLiteral("00");

    // Serial ports that open, then the one whose supply answers.
    {
        auto guard = co_await link_.exchangeLock().guard();
        link_.Comm1().close();
        serialPorts = ListSerialPorts(shared_.serialDevices);
        ui.CboPort->clear();
        for (const SerialPortEntry& entry : serialPorts)
            ui.CboPort->addItem(entry.name);
        const int chosen = co_await ProbeSerialPorts(&link_, serialPorts);
        if (chosen >= 0)
            ui.CboPort->setCurrentIndex(chosen);
        CboPort_Click();
    }
    Loading = false;
    link_.Loading = false;
}

QCoro::Task<void> MainFrm::Form_Activate()
{
    if (closing() || unloading_)
        co_return;
    ui.CmbAddr->setCurrentIndex(0);
    co_await CmbAddr_Click();
    writeLinkPanels();
}

QCoro::Task<void> MainFrm::CmbAddr_Click()
{
    const QString address = ui.CmbAddr->currentText();
    auto guard = co_await link_.exchangeLock().guard();
    if (closing() || unloading_)
        co_return;
    dataLog->DrawLogGrid();
    TimerGETD.stop();
    if (RatedV > 0)
        ClearSetpoints();
    SupplyAddress = address;
    co_await ConnectSupply();
    if (!closing() && !unloading_)
        TimerGETD.start();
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

QCoro::Task<void> MainFrm::CmdSetPS_IP_Click()
{
    auto guard = co_await link_.exchangeLock().guard();
    if (closing() || unloading_)
        co_return;
    co_await applyPcInterface();
}

void MainFrm::applyLinkSettings(int linkMode, QString remoteIp, QString remotePort)
{
    ui.OptConnect[linkMode == 0 ? 0 : 1]->setChecked(true);
    OptConnect_Click(linkMode == 0 ? 0 : 1);
    ui.TxtIP[0]->setText(remoteIp.trimmed());
    ui.TxtPort[0]->setText(remotePort.trimmed());
    launch(CmdSetPS_IP_Click());
}

QCoro::Task<void> MainFrm::applyPcInterface()
{
    const bool serial = ui.OptConnect[0]->isChecked();
    RecordSet& sys = store_.sys();

    // Check everything before changing anything.
    int portNumber = 0;
    if (serial) {
        portNumber = ui.CboPort->currentText().mid(3).toInt();
        if (ui.CboPort->count() == 0 || portNumber <= 0) {
            Prompter::current().notice(this, QStringLiteral("No serial port is available. Connect the supply's "
                                                            "serial cable, or choose \"Ethernet\"."));
            co_return;
        }
    }
    const QString remoteIp = ui.TxtIP[0]->text().trimmed();
    const QString localIp = ui.CmbIP->currentText();
    quint16 remotePort = 0;
    quint16 localPort = 0;
    if (!isIpv4(remoteIp)) {
        Prompter::current().notice(this, QStringLiteral("The remote IP \"%1\" is not an IPv4 address.").arg(remoteIp));
        co_return;
    }
    if (!parsePort(ui.TxtPort[0]->text(), &remotePort) || remotePort == 0) {
        Prompter::current().notice(this, QStringLiteral("The remote port \"%1\" is not a port number (1 to 65535).")
                                             .arg(ui.TxtPort[0]->text()));
        co_return;
    }
    if (!parsePort(ui.TxtPort[1]->text(), &localPort)) {
        Prompter::current().notice(this, QStringLiteral("The local port \"%1\" is not a port number (0 to 65535).")
                                             .arg(ui.TxtPort[1]->text()));
        co_return;
    }

    if (serial) {
        shared_.LinkMode = 0;
        link_.Comm1().close();
        for (const SerialPortEntry& entry : serialPorts)
            if (entry.number == portNumber)
                link_.Comm1().setDevicePath(entry.devicePath);
    } else {
        shared_.LinkMode = 1;
    }
    link_.LinkMode = shared_.LinkMode;
    writeLinkPanels();
    WriteSetting(sys, QStringLiteral("UsbPort"), QString::number(shared_.LinkMode));

    if (remoteIp != RemoteIp) {
        RemoteIp = remoteIp;
        WriteSetting(sys, QStringLiteral("Remote_IP"), RemoteIp);
    }
    if (remotePort != RemotePort) {
        RemotePort = remotePort;
        WriteSetting(sys, QStringLiteral("Remote_Port"), QString::number(RemotePort));
    }
    if (localIp != LocalIp) {
        LocalIp = localIp;
        WriteSetting(sys, QStringLiteral("Local_IP"), LocalIp);
    }
    if (localPort != LocalPort) {
        LocalPort = localPort;
        WriteSetting(sys, QStringLiteral("Local_port"), QString::number(LocalPort));
    }
    link_.Winsock1().setRemote(RemoteIp, RemotePort);
    BindLocalAddress();
    ui.TxtPort[1]->setText(QString::number(LocalPort));

    co_await link_.WaitSeconds(0.2f);
    link_.Text1().clear();
    co_await ConnectSupply();
}

void MainFrm::lookUpRosterRow()
{
    RecordSet& roster = store_.multiPs();
    if (!roster.findFirst({{QStringLiteral("Remote_IP"), ui.CmbAddr->currentText()}})) {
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

QCoro::Task<void> MainFrm::ConnectSupply()
{
    if (closing() || Connecting)
        co_return;
    Connecting = true;
    setCursor(Qt::WaitCursor);
    ui.CmbAddr->setEnabled(false);
    dataLog->markNewestNotRead();
    LCD->hide();
    lookUpRosterRow();

    co_await link_.WaitSeconds(0.1f);
    co_await link_.WaitSeconds(0.1f);
    QString reply = co_await link_.SendCommand(QStringLiteral("GALL"), QString(), GallMinLength, 0.3f);
    co_await link_.WaitSeconds(0.1f);
    if (!IsGoodGall(reply)) {
        reply = co_await link_.SendCommand(QStringLiteral("GALL"), QString(), GallMinLength, 0.6f);
        co_await link_.WaitSeconds(0.2f);
        if (!IsGoodGall(reply))
            reply = co_await link_.SendCommand(QStringLiteral("GALL"), QString(), GallMinLength, 0.6f);
    }

    const bool ok = IsGoodGall(reply);
    if (ok) {
        const GallStatus status = DecodeGall(reply);
        Connected = true;
        if (status.presetInUse >= 0)
            ui.OptionABC[status.presetInUse]->setChecked(true);
        RangeIndex = status.rangeDigit;
        const int range = RangeIndex.toInt();
        if (RangeIndex.size() == 1 && range >= 0 && range <= 2)
            ui.Optionrange[range]->setChecked(true);
        const Rating rating = RatingForRange(status.rangeDigit);
        RatedV = rating.ratedV;
        RatedC = rating.ratedC;
        ModelCode = rating.modelCode;
        UpperVoltageLimit = status.upperVoltageLimit;
        UpperCurrentLimit = status.upperCurrentLimit;
        ui.TextUVL->setText(ShortestText(UpperVoltageLimit) + QLatin1Char('V'));
        ui.TextUCL->setText(ShortestText(UpperCurrentLimit) + QLatin1Char('A'));
        outputSwitch->SetOutputOn(status.outputOn);
        for (int i = 0; i < 3; ++i) {
            DwellTimes[i] = status.dwellTimes[i];
            PresetTable[i][0] = status.presetVoltage[i];
            PresetTable[i][1] = status.presetCurrent[i];
        }
        for (int i = 0; i < 6; ++i)
            TransitTimes[i] = status.transitTimes[i];
        const int inUse = status.presetInUse >= 0 ? status.presetInUse : 0;
        ui.TextSetVC[0]->setText(FormatNumber(PresetTable[inUse][0], QStringLiteral("0.0V")));
        ui.TextSetVC[1]->setText(FormatNumber(PresetTable[inUse][1], QStringLiteral("0.00A")));
    } else {
        Connected = false;
        LCD->hide();
        RatedV = 0;
        RatedC = 0;
        ui.TextSetVC[0]->clear();
        ui.TextSetVC[1]->clear();
        ui.TextUVL->clear();
        ui.TextUCL->clear();
        ui.CmdRunStop->setEnabled(false);
    }
    link_.Connected = Connected;
    showIdentification(ok);
    dataLog->resetChartScales(ok, RatedV, RatedC);

    EnableSetpointControls();
    dataLog->markNewestNotRead();
    dataLog->restartSampling();
    ui.CmbAddr->setEnabled(true);
    Connecting = false;
    for (int i = 0; i < 3; ++i)
        if (ui.OptionABC[i]->isChecked())
            PresetIndex = QString::number(i);
    unsetCursor();
    emit identified();
}

void MainFrm::showIdentification(bool ok)
{
    writeLinkPanels();
    if (ok) {
        SetPanel(ui, 4, QStringLiteral("MaxV : ") + ShortestText(RatedV) + QLatin1Char('V'));
        SetPanel(ui, 5, QStringLiteral("MaxC : ") + ShortestText(RatedC) + QLatin1Char('A'));
        SetPanel(ui, 7, QStringLiteral("UVL : ") + ShortestText(UpperVoltageLimit) + QStringLiteral("V , UCL : ")
                            + ShortestText(UpperCurrentLimit) + QLatin1Char('A'));
    } else {
        SetPanel(ui, 4, QStringLiteral("MaxV : 0V"));
        SetPanel(ui, 5, QStringLiteral("MaxC : 0A"));
        SetPanel(ui, 7, QStringLiteral("No Connection"));
    }
    SetPanel(ui, 6, dataLog->samplingText());
}
