// Loading, activation, the "PC Interface" frame and what the window shows
// of the supply's identification. The session runs the sequences (load,
// address change, "Apply", ConnectSupply); the window checks the boxes and
// shows the results.
#include "single/mainfrm.h"

#include "single/session/single_console.h"
#include "single/session/supply_descriptions.h"
#include "single/steps/description_write_through.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/busy_cursor.h"
#include "common/number_format.h"
#include "ui/prompter.h"
#include "common/ipv4_address.h"
#include "link/closing_signal.h"
#include "link/local_addresses.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"
#include "single/output_switch.h"
#include "single/session/data_logger.h"
#include "single/session/link_settings.h"
#include "single/session/roster_row.h"
#include "single/steps/step_tab.h"
#include "store/shared_state.h"
#include "store/store.h"

QString MainFrm::defaultRemoteIp() const
{
    return DefaultRemoteIp(session_->link().udp().localIp());
}

void MainFrm::showLinkSettings()
{
    const LinkSettings& settings = session_->linkSettings();
    const UdpTransport& socket = session_->link().udp();
    ui.localIpBox->clear();
    for (const QString& address : LocalIpv4Addresses())
        ui.localIpBox->addItem(address);
    const int local = ui.localIpBox->findText(settings.localIp);
    if (ui.localIpBox->count() > 0)
        ui.localIpBox->setCurrentIndex(local >= 0 ? local : 0);
    ui.ipAddressBoxes[0]->setText(settings.remoteIp);
    ui.ipAddressBoxes[1]->setText(socket.localIp());
    ui.portBoxes[0]->setText(QString::number(socket.remotePort()));
    ui.portBoxes[1]->setText(QString::number(socket.localPort()));
    showLinkPanels();
}

void MainFrm::showSerialPorts(const QList<SerialPortEntry>& ports, int chosen)
{
    serialPorts = ports;
    ui.serialPortBox->clear();
    for (const SerialPortEntry& entry : serialPorts)
        ui.serialPortBox->addItem(entry.name);
    if (chosen >= 0)
        ui.serialPortBox->setCurrentIndex(chosen);
    showSerialDevice();
}

void MainFrm::showLinkPanels()
{
    const bool serial = session_->linkSettings().linkMode == 0;
    ui.linkModeButtons[serial ? 0 : 1]->setChecked(true);
    showLinkMode(serial ? 0 : 1);
    SetPanel(ui, 1, serial ? QStringLiteral("USB") : QStringLiteral("Ethernet"));
}

QCoro::Task<void> MainFrm::loadSequence()
{
    QPointer<MainFrm> self(this);
    SessionPtr session = session_;
    if (closing())
        co_return;
    shared_.MainFrmOpen = true;
    session->reportEvent(QStringLiteral("console_open"), QStringLiteral("console=single"));
    stepRunner->load();
    BusyCursor busy;
    co_await session->load();
}

QCoro::Task<void> MainFrm::activateSequence()
{
    QPointer<MainFrm> self(this);
    if (closing() || unloading_)
        co_return;
    ui.addressBox->setCurrentIndex(0);
    co_await addressChosen();
    if (self)
        showLinkPanels();
}

QCoro::Task<void> MainFrm::addressChosen()
{
    SessionPtr session = session_;
    co_await session->changeAddress(ui.addressBox->currentText());
}

void MainFrm::showLinkMode(int index)
{
    const bool ethernet = index == 1;
    ui.ipAddressBoxes[0]->setEnabled(ethernet);
    ui.portBoxes[0]->setEnabled(ethernet);
    ui.portBoxes[1]->setEnabled(ethernet);
    ui.localIpBox->setEnabled(ethernet);
    for (int label : {0, 1, 2, 3})
        ui.linkLabels[label]->setEnabled(ethernet);
    ui.serialPortBox->setEnabled(!ethernet);
    ui.linkLabels[4]->setEnabled(!ethernet);
}

void MainFrm::showSerialDevice()
{
    const int i = ui.serialPortBox->currentIndex();
    ui.portDevice->setText(i >= 0 && i < serialPorts.size() ? serialPorts[i].devicePath : QString());
}

void MainFrm::trimAddressBox(int index)
{
    ui.ipAddressBoxes[index]->setText(ui.ipAddressBoxes[index]->text().trimmed());
}

QString MainFrm::typedLinkSettings(LinkSettings* typed) const
{
    typed->linkMode = ui.linkModeButtons[0]->isChecked() ? 0 : 1;
    if (typed->linkMode == 0) {
        const int portNumber = ui.serialPortBox->currentText().mid(3).toInt();
        if (ui.serialPortBox->count() == 0 || portNumber <= 0)
            return QStringLiteral("No serial port is available. Connect the supply's serial cable, or choose "
                                  "\"Ethernet\".");
        for (const SerialPortEntry& entry : serialPorts)
            if (entry.number == portNumber)
                typed->serialDevice = entry.devicePath;
    }
    // Only four dotted decimal parts count as an address: shortened forms
    // such as "192.168.1" would reach another host.
    typed->remoteIp = ui.ipAddressBoxes[0]->text().trimmed();
    if (!IsDottedIpv4(typed->remoteIp))
        return QStringLiteral("The remote IP \"%1\" is not an IPv4 address.").arg(typed->remoteIp);
    if (!ParsePortText(ui.portBoxes[0]->text(), &typed->remotePort) || typed->remotePort == 0)
        return QStringLiteral("The remote port \"%1\" is not a port number (1 to 65535).").arg(ui.portBoxes[0]->text());
    if (!ParsePortText(ui.portBoxes[1]->text(), &typed->localPort))
        return QStringLiteral("The local port \"%1\" is not a port number (0 to 65535).").arg(ui.portBoxes[1]->text());
    typed->localIp = ui.localIpBox->currentText();
    return QString();
}

void MainFrm::applyLinkClicked()
{
    if (session_->locks().locked(LockedControl::LinkApply))
        return;
    // Everything is checked before the link is touched; a notice is shown
    // without holding the link, so the console goes on polling meanwhile.
    LinkSettings typed;
    const QString problem = typedLinkSettings(&typed);
    if (!problem.isEmpty()) {
        launch(showNotice(problem));
        return;
    }
    if (!unloading_)
        session_->launch(session_->applyLinkSettings(typed));
}

QCoro::Task<void> MainFrm::showNotice(QString text)
{
    co_await Prompter::current().notice(this, text);
}

void MainFrm::applyLinkSettings(int linkMode, QString remoteIp, QString remotePort)
{
    ui.linkModeButtons[linkMode == 0 ? 0 : 1]->setChecked(true);
    showLinkMode(linkMode == 0 ? 0 : 1);
    ui.ipAddressBoxes[0]->setText(remoteIp.trimmed());
    ui.portBoxes[0]->setText(remotePort.trimmed());
    applyLinkClicked();
}

RosterKey MainFrm::rosterKey() const
{
    const UdpTransport& socket = session_->link().udp();
    return {socket.remoteHost(), socket.remotePort(), session_->link().linkMode() == 1, ui.addressBox->currentText()};
}

void MainFrm::lookUpRosterRow()
{
    SupplyDescriptions& texts = model_->descriptions();
    const bool found = texts.lookUp();
    // Where nothing keeps what is typed, the boxes say so before anyone types.
    const QString notKept = found ? QString() : DescriptionWriteThrough::NotKeptText;
    for (QLineEdit* box : {ui.descriptionBox, ui.locationBox}) {
        box->setPlaceholderText(notKept);
        box->setToolTip(notKept);
    }
    if (!found) {
        ui.descriptionBox->clear();
        ui.locationBox->clear();
        return;
    }
    const QString location = texts.text(QStringLiteral("Location"));
    ui.locationBox->setText(location);
    SetPanel(ui, 2, QStringLiteral("Location: ") + location);
    showKeptDescription();
}

void MainFrm::showKeptDescription()
{
    // Each tab's own description, as the supply's row keeps it.
    const QString field = DescriptionFieldForTab(ui.tabs->currentIndex());
    if (!field.isEmpty())
        ui.descriptionBox->setText(model_->descriptions().text(field));
}

void MainFrm::identificationStarted()
{
    setCursor(Qt::BusyCursor);
    ui.addressBox->setEnabled(false);
    dataLogger->markNewestNotRead();
    lcdPanel->hide();
    lookUpRosterRow();
}

void MainFrm::showIdentification(bool ok)
{
    const SupplyIdentity& id = identity();
    if (ok) {
        if (id.presetInUse >= 0)
            ui.presetButtons[id.presetInUse]->setChecked(true);
        const int range = id.rangeIndex.toInt();
        if (id.rangeIndex.size() == 1 && range >= 0 && range <= 2)
            ui.rangeButtons[range]->setChecked(true);
        ui.voltageLimitBox->setText(ShortestText(id.upperVoltageLimit) + QLatin1Char('V'));
        ui.currentLimitBox->setText(ShortestText(id.upperCurrentLimit) + QLatin1Char('A'));
        outputSwitch->showOutputOn(id.outputOn);
        const int inUse = id.presetInUse >= 0 ? id.presetInUse : 0;
        ui.setpointBoxes[0]->setText(FormatNumber(id.presetTable[inUse][0], QStringLiteral("0.0V")));
        ui.setpointBoxes[1]->setText(FormatNumber(id.presetTable[inUse][1], QStringLiteral("0.00A")));
    } else {
        lcdPanel->hide();
        ui.setpointBoxes[0]->clear();
        ui.setpointBoxes[1]->clear();
        ui.voltageLimitBox->clear();
        ui.currentLimitBox->clear();
    }
    showLinkPanels();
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

    enableSetpointControls();
    dataLogger->markNewestNotRead();
    dataLogger->restartSampling();
    ui.addressBox->setEnabled(true);
    for (int i = 0; i < 3; ++i)
        if (ui.presetButtons[i]->isChecked())
            session_->selectPreset(i);
    unsetCursor();
    emit identified();
}
