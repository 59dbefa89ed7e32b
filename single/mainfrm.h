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
class SingleConsole;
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
// session. The session (SupplySession) owns the link settings, runs every
// sequence that talks to the supply and holds the identification, the
// requests and the readout; the window shows that state from the session's
// signals and forwards the operator's actions with the values typed. The window's own sequences (loading, "Apply", shut-down) check a
// guard after every suspension, so destroying the window at any moment is
// safe: the session is abandoned and its pending waits end at once.
class MainFrm : public QWidget, public SetpointDialSource {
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
    // The default remote address for the link's local address (DefaultRemoteIp).
    QString defaultRemoteIp() const;

    // --- the model ---
    // The console's model: the session and the programs over it.
    SingleConsole& model();
    SupplySession& session() { return *session_; }
    const SupplySession& session() const { return *session_; }
    const SessionPtr& sessionPtr() const { return session_; }
    const SupplyIdentity& identity() const { return session_->identity(); }
    bool connected() const { return session_->Connected(); }
    SingleLink& link() { return session_->link(); }
    ExchangeLock& exchangeLock() { return session_->exchangeLock(); }
    QTimer& TimerGETD() { return session_->TimerGETD(); }

    // --- for the features over the window ---
    // Adds a panel at the right of the status bar (StatusBar1).
    void addStatusPanel(QWidget* panel);
    // The LCD panel, for what is drawn over it.
    QWidget* readoutPanel() const;
    // The serial ports the session's probe listed, as CboPort shows them.
    const QList<SerialPortEntry>& serialPortEntries() const { return serialPorts; }

    // --- handlers ---
    // CmbAddr: the supply address chosen; the session identifies it.
    QCoro::Task<void> addressChosen();
    // OptConnect(index): enables the boxes of the serial (0) or Ethernet (1) link.
    void showLinkMode(int index);
    // CmdSetPS_IP: checks the "PC Interface" boxes, then the session applies them.
    void applyLinkClicked();
    void trimAddressBox(int index);
    void clearSetpointBoxes();
    void unhighlightOutputSwitch();
    void lightClicked();
    // CboPort: shows the chosen port's device.
    void showSerialDevice();

    // Setpoints, output switch, limits, range and presets.
    void chooseSetpointMode(int index);
    void setpointBoxFocused(int index);
    void setpointBoxKeyReleased(int index, int keyCode);
    void setpointBoxLeft(int index);
    void setVoltageClicked();
    void setCurrentClicked();
    void outputSwitchClicked();
    void voltageLimitBoxLeft();
    void currentLimitBoxLeft();
    void applyLimitsClicked();
    void applyRangeClicked();
    void recallPresetClicked();
    // Enables the setpoint boxes, their buttons and the dial for the selected
    // mode: a box only while connected and its limit is not 0.
    void enableSetpointControls();

    // SetpointDialSource
    int dialMode() const override;
    QString setpointText(int index) const override;
    SupplyLimits supplyLimits() const override;

    // The output switch's picture index (the view of the session's output).
    int outputPicture() const;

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
    QCoro::Task<void> loadSequence();
    QCoro::Task<void> activateSequence();
    QCoro::Task<void> unloadSequence();
    QCoro::Task<void> showNotice(QString text);
    // The "PC Interface" boxes as settings; the first problem of them, or empty.
    QString typedLinkSettings(LinkSettings* typed) const;
    void finishIfIdle();
    void wireControls();
    void wireSession();
    void wireFileActions();
    void wireStepTab();
    void wireWaveformTab();
    // Enables the controls the programs lock from the session's lock state.
    void applyProgramLocks();
    // The session's link settings in the "PC Interface" boxes.
    void showLinkSettings();
    void showSerialPorts(const QList<SerialPortEntry>& ports, int chosen);
    void showLinkPanels();
    void identificationStarted();
    void showIdentification(bool ok);
    void lookUpRosterRow();
    // The description kept for the current tab in its box (tabs without
    // one leave the box as it is).
    void showKeptDescription();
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
    SingleConsole* model_ = nullptr; // a child, made after the tab pages
    SessionPtr session_;             // the model's
    // The busy pointer while the session runs a long sequence; it goes with
    // the window even if the session is still busy then.
    std::optional<BusyCursor> sessionBusy_;
    ConsoleWindowTasks tasks_;
    bool unloading_ = false;

    // The live log's sampling and the logs the "Data Log" tab shows.
    DataLogger* dataLogger = nullptr;

    // --- controls (the tests find them by object name) ---
    MainFrmUi ui;
    LcdPanel* lcdPanel = nullptr;
    OutputSwitch* outputSwitch = nullptr;
    SetpointDial* setpointDial = nullptr;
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
    QToolBar* fileToolbar = nullptr;
    FileActions* fileActions = nullptr;
    // The serial ports the session's probe listed, as CboPort shows them.
    QList<SerialPortEntry> serialPorts;
};
