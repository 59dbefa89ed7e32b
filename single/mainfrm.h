#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

#include "ui/busy_cursor.h"
#include "ui/console_window_tasks.h"

#include <QCoro/QCoroTask>

#include "link/serial_ports.h"
#include "single/session/supply_session.h"
#include "single/mainfrm_ui.h"
#include "single/session/readout.h"
#include "single/session/roster_row.h"
#include "single/setpoint_dial.h"

class ClosingSignal;
class DataLogger;
class DataLogTab;
class DescriptionWriteThrough;
class StepRunner;
class StepTab;
class WaveformProgram;
class WaveformTab;
class FileActions;
class QToolBar;
class LcdPanel;
class OutputSwitch;
class Store;
struct SharedState;

// The single-supply console (" Single PS "): a view over one supply's
// session. The session (SupplySession) runs every sequence that talks to the
// supply and holds the identification, the requests and the readout; the
// window shows that state, raises requests and reacts to the session's
// signals. The window's own sequences (loading, "Apply", shut-down) check a
// guard after every suspension, so destroying the window at any moment is
// safe: the session is abandoned and its pending waits end at once.
class MainFrm : public QWidget, public SetpointDialSource, public SessionControls {
    Q_OBJECT
public:
    MainFrm(Store& store, SharedState& shared, ClosingSignal* closing, QWidget* parent = nullptr);
    ~MainFrm() override;

    // Starts the console's loading followed by its first activation.
    void startLoad();
    // Runs Form_Activate: the console became the active child window again.
    void activate();
    // Starts the console's shut-down (once); unloaded() follows.
    void requestUnload();
    bool isUnloading() const { return unloading_; }
    // The shut-down has finished (the window goes once nothing runs).
    bool hasUnloaded() const { return tasks_.unloaded(); }
    // Sequences of the window or its session are still running.
    bool isBusy() const;

    // Link settings given by the "Port Setup" dialog, applied as "Apply" does.
    void applyLinkSettings(int linkMode, QString remoteIp, QString remotePort);
    // The default remote address: the local address with its last component
    // replaced by a fixed host number, or a fixed address without one.
    static QString DefaultRemoteIp(const QString& localIp);
    QString defaultRemoteIp() const;

    // Caption of the step runner's button ("Run" / "Stop").
    QString runStopCaption() const;

    // --- the session ---
    SupplySession& session() { return *session_; }
    const SupplySession& session() const { return *session_; }
    const SessionPtr& sessionPtr() const { return session_; }
    const SupplyIdentity& identity() const { return session_->identity(); }
    bool connected() const { return session_->Connected(); }
    SingleLink& link() { return session_->link(); }
    ExchangeLock& exchangeLock() { return session_->exchangeLock(); }
    QTimer& TimerGETD() { return session_->TimerGETD(); }

    // --- link settings ---
    QString RemoteIp;
    quint16 RemotePort = 4001;
    QString LocalIp;
    quint16 LocalPort = 6008;
    QString DescriptionW, DescriptionE, DescriptionL;

    // The live log's sampling and the logs the "Data Log" tab shows.
    DataLogger* dataLogger = nullptr;

    // --- controls ---
    MainFrmUi ui;
    LcdPanel* LCD = nullptr;
    OutputSwitch* outputSwitch = nullptr;
    SetpointDial* PC = nullptr;
    DataLogTab* dataLog = nullptr;
    // Tab 2 "External Timed Program": the step program over the session and
    // its view; the output switch ignores clicks while the program runs.
    StepRunner* stepRunner = nullptr;
    StepTab* stepTab = nullptr;
    // Tab 0 "Wave Form Generator": the waveform program over the session
    // (tables, uploads, run) and its view.
    WaveformProgram* waveformProgram = nullptr;
    WaveformTab* waveform = nullptr;
    DescriptionWriteThrough* descriptions = nullptr;
    // Toolbar2 and its save and open actions on the tables of the tabs.
    QToolBar* Toolbar2 = nullptr;
    FileActions* fileActions = nullptr;
    QList<SerialPortEntry> serialPorts;

    // --- handlers ---
    QCoro::Task<void> CmbAddr_Click();
    void OptConnect_Click(int index);
    void CmdSetPS_IP_Click();
    void TxtIP_LostFocus(int index);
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
    void Command1_Click();
    void Command3_Click();
    // Enables the setpoint boxes, their buttons and the dial for the selected
    // mode: a box only while connected and its limit is not 0.
    void EnableSetpointControls();

    // SetpointDialSource
    int dialMode() const override;
    QString setpointText(int index) const override;
    SupplyLimits supplyLimits() const override;

    // SessionControls
    void setSetpointText(int index, const QString& text) override;
    QString limitText(int index) const override;
    int outputPicture() const override;
    void setOutputPicture(int picture, const QString& tooltip) override;
    bool newestSampleNegative() const override;
    bool outputSwitchAccepted() const override { return OutputClickAccepted(runStopCaption()); }

signals:
    // The shut-down has finished (the "Single" entry may be enabled again).
    void unloaded();
    // An identification has finished (successfully or not).
    void identified();
    // A poll tick has finished.
    void tickDone();
    // A step program started (true) or ended (false); what it locks is the
    // session's lock state.
    void stepProgramRunning(bool running);
    // The step table could not be saved at shut-down (the store keeps the
    // rows it had): the main window tells the operator.
    void stepTableNotSaved(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs one of the window's own sequences, counted among its tasks.
    void launch(QCoro::Task<void>&& task);
    QCoro::Task<void> loadAndActivate();
    QCoro::Task<void> Form_Load();
    QCoro::Task<void> Form_Activate();
    QCoro::Task<void> Form_Unload();
    QCoro::Task<void> applyPcInterface(bool serial, int portNumber, QString remoteIp, quint16 remotePort,
                                       QString localIp, quint16 localPort);
    QCoro::Task<void> showNotice(QString text);
    // The first problem of the "PC Interface" boxes, or empty.
    QString pcInterfaceProblem(int* portNumber, quint16* remotePort, quint16* localPort) const;
    void finishIfIdle();
    void wireControls();
    void wireSession();
    void wireFileActions();
    void wireStepTab();
    void wireWaveformTab();
    // Enables the controls the programs lock from the session's lock state.
    void applyProgramLocks();
    void readLinkSettings();
    void openTransports();
    void BindLocalAddress();
    void writeLinkPanels();
    void identificationStarted();
    void showIdentification(bool ok);
    void lookUpRosterRow();
    // Where the console reaches its supply, to find its MultiPS row.
    RosterKey rosterKey() const;
    void showAppliedLimits();
    bool closing() const;
    void wireRequestControls();
    // Focus, key and mouse events of the request controls; false (never eaten).
    bool requestControlEvent(QObject* watched, QEvent* event);

    Store& store_;
    SharedState& shared_;
    ClosingSignal* closing_;
    SessionPtr session_;
    // The busy pointer while the session runs a long sequence; it goes with
    // the window even if the session is still busy then.
    std::optional<BusyCursor> sessionBusy_;
    ConsoleWindowTasks tasks_;
    bool unloading_ = false;
};
