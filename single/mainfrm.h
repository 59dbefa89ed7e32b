#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "link/serial_ports.h"
#include "link/single_link.h"
#include "single/mainfrm_ui.h"
#include "single/readout.h"
#include "single/setpoint_dial.h"

class ClosingSignal;
class DataLogTab;
class LcdPanel;
class OutputSwitch;
class Store;
struct SharedState;

// The single-supply console (" Single PS "): finds and identifies one supply,
// polls it three times a second and shows its output on the LCD panel.
//
// Every sequence of exchanges is a coroutine that holds the console's
// exchange lock, so only one exchange is ever in flight: a poll tick that
// falls due while the lock is held is skipped, an operator's sequence waits
// for it and runs next. The console counts its running sequences and is
// destroyed only when none is left after its shut-down.
class MainFrm : public QWidget, public SetpointDialSource {
    Q_OBJECT
public:
    MainFrm(Store& store, SharedState& shared, ClosingSignal* closing, QWidget* parent = nullptr);
    ~MainFrm() override;

    // Starts the console's loading followed by its first activation.
    void startLoad();
    // Starts the console's shut-down (once); unloaded() follows.
    void requestUnload();
    bool isUnloading() const { return unloading_; }

    // Link settings given by the "Port Setup" dialog, applied as "Apply" does.
    void applyLinkSettings(int linkMode, QString remoteIp, QString remotePort);
    // The default remote address: the local address with its last component
    // replaced by a fixed host number, or a fixed address without one.
    static QString DefaultRemoteIp(const QString& localIp);
    QString defaultRemoteIp() const;

    // Caption of the step runner's button ("Run" / "Stop").
    QString runStopCaption() const;

    // --- identification and link state ---
    bool Connected = false;
    bool Connecting = false;
    bool Loading = false;
    float RatedV = 0;
    float RatedC = 0;
    QString ModelCode;
    QString RangeIndex = QStringLiteral("0");
    float UpperVoltageLimit = 0;
    float UpperCurrentLimit = 0;
    float PresetTable[3][2] = {};
    int DwellTimes[3] = {};
    int TransitTimes[6] = {};
    QString PresetIndex = QStringLiteral("0");
    QString SupplyAddress = QStringLiteral("00");
    QString RemoteIp;
    quint16 RemotePort = 4001;
    QString LocalIp;
    quint16 LocalPort = 6008;
    QString DescriptionW, DescriptionE, DescriptionL;

    // --- operator requests, served by the poll tick ---
    bool SetpointPending[2] = {false, false};
    bool LimitsApplyRequested = false;
    bool OutputToggleRequested = false;

    // --- readout ---
    ReadoutState readout;
    QString LastReply;

    // --- controls ---
    MainFrmUi ui;
    LcdPanel* LCD = nullptr;
    OutputSwitch* outputSwitch = nullptr;
    SetpointDial* PC = nullptr;
    DataLogTab* dataLog = nullptr;
    QTimer TimerGETD;
    QList<SerialPortEntry> serialPorts;

    SingleLink& link() { return link_; }
    ExchangeLock& exchangeLock() { return link_.exchangeLock(); }

    // --- handlers and sequences ---
    QCoro::Task<void> Form_Load();
    QCoro::Task<void> Form_Activate();
    QCoro::Task<void> CmbAddr_Click();
    void OptConnect_Click(int index);
    QCoro::Task<void> CmdSetPS_IP_Click();
    void TxtIP_LostFocus(int index);
    QCoro::Task<void> ConnectSupply();
    void TimerGETD_Timer();
    QCoro::Task<void> PollTick();
    QCoro::Task<void> Form_Unload();
    void ClearSetpoints();
    void UnhighlightOutputSwitch();
    void P_Light_Click();
    void CboPort_Click();

    // Setpoints, output switch, limits, range and presets.
    void OptModeVC_Click(int index);
    void TextSetVC_GotFocus(int index);
    void TextSetVC_KeyUp(int index, int keyCode);
    void TextSetVC_LostFocus(int index);
    void ToolbarSetVolt_Click();
    void ToolbarSetCurr_Click();
    void ImageOnOff_Click();
    void LcdOutput_Click();
    void TextUVL_LostFocus();
    void TextUCL_LostFocus();
    void CmdSetUL_Click();
    QCoro::Task<void> ApplyUpperLimits();
    QCoro::Task<void> Command1_Click();
    QCoro::Task<void> Command3_Click();
    // Enables the setpoint boxes, their buttons and the dial for the selected
    // mode: a box only while connected and its limit is not 0.
    void EnableSetpointControls();

    // SetpointDialSource
    int dialMode() const override;
    QString setpointText(int index) const override;
    SupplyLimits supplyLimits() const override;

signals:
    // The shut-down has finished (the "Single" entry may be enabled again).
    void unloaded();
    // An identification has finished (successfully or not).
    void identified();
    // A poll tick has finished.
    void tickDone();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a sequence counted among the console's running tasks.
    void launch(QCoro::Task<void>&& task);
    QCoro::Task<void> tracked(QCoro::Task<void> task);
    QCoro::Task<void> loadAndActivate();
    QCoro::Task<void> addressChange(QString address);
    QCoro::Task<void> applyPcInterface();
    QCoro::Task<void> pollTickLocked();
    void finishIfIdle();
    void wireControls();
    void readLinkSettings();
    void openTransports();
    void BindLocalAddress();
    void writeLinkPanels();
    void showIdentification(bool ok);
    void lookUpRosterRow();
    bool closing() const;
    // Request service at the start of a tick; true when the tick ends there.
    QCoro::Task<bool> ServeRequests();
    // The timed program's pending step (none yet).
    QCoro::Task<void> ApplyPendingStep();
    void wireRequestControls();
    // Focus, key and mouse events of the request controls; false (never eaten).
    bool requestControlEvent(QObject* watched, QEvent* event);
    // Sends the pending voltage (index 0) or current (1) setpoint.
    QCoro::Task<bool> serveSetpoint(int index);
    QCoro::Task<void> serveOutputToggle();
    // Reads a limit back ("GOVP"/"GOCP") with its retries; divisor 100 or 1000.
    QCoro::Task<float> readBackLimit(QString command, float divisor);
    // Writes the voltage just sent into the preset table and uploads the
    // table (none yet: the waveform tables do not exist).
    QCoro::Task<void> UploadPresetTableAfterSetpoint(QString presetCell);
    // Re-checks the step table against new limits (none yet).
    void CheckStepTable();

    Store& store_;
    SharedState& shared_;
    ClosingSignal* closing_;
    SingleLink link_;
    int running_ = 0;
    bool unloading_ = false;
    bool unloadDone_ = false;
    bool closeAllowed_ = false;
};
