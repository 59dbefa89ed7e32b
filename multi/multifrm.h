#pragma once
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/console_window_tasks.h"
#include <array>

#include <QCoro/QCoroTask>

#include "multi/session/multi_session.h"
#include "multi/outputfrm.h"
#include "multi/scale_choice.h"
#include "multi/session/setpoint_entry.h"
#include "multi/supply_thumbnail.h"

class ClosingSignal;
class ConnectPanel;
class ThumbnailSetupPanel;
class QAction;
class QCheckBox;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QStatusBar;
class QToolBar;
class Store;
struct SharedState;

// The multi-supply console ("Multi Windows"): a view over the roster session
// (MultiSession), which owns the slots, the link and every sequence that
// talks to the supplies. The window shows the slots as thumbnails, edits the
// roster in the connect set-up panel and raises setpoints for the selected
// supply. Its own sequences (loading, prompts, shut-down) check a guard after
// every suspension, so destroying the window at any moment is safe.
//
// Hosting: create it with the console's closing signal, add it as an MDI
// child, call startLoad(); requestUnload() runs the shut-down ("ENDS" to
// every connected supply, the view setting saved) and unloaded() follows,
// after which the window closes its MDI sub-window and deletes itself once
// none of its tasks runs any more.
class MultiFrm : public QWidget {
    Q_OBJECT
public:
    MultiFrm(Store& store, SharedState& shared, ClosingSignal* closing, QWidget* parent = nullptr);
    ~MultiFrm() override;

    void startLoad();
    void requestUnload();
    bool isUnloading() const { return unloading_; }
    bool isLoaded() const { return loaded_; }
    bool isBusy() const;

    MultiSession& session() { return *session_; }
    const MultiSessionPtr& sessionPtr() const { return session_; }

    // --- state shown by the window ---
    qint16 ViewMode = 1; // 0 digits, 1 log, 2 both (ShowTandL)
    float ThumbnailWidth = 20;  // millimetres
    float ThumbnailHeight = 15;

    // --- controls ---
    QToolBar* Toolbar1 = nullptr;
    // Toolbar buttons by position (1, 5, 8, 11 are separators: null).
    std::array<QAction*, 18> button{};
    QAction* AllOutputsOffAction = nullptr;
    QComboBox* CmbSample = nullptr;
    QComboBox* CmbPassMode = nullptr; // "one by one" / "all at once" (PassMode)
    std::array<QLineEdit*, 2> TextSetVC{};
    QWidget* Picture1 = nullptr;
    QWidget* PBM = nullptr;
    QScrollBar* VS1 = nullptr;
    QWidget* PBS = nullptr;
    LogPicture* TPS = nullptr;
    ConnectPanel* PBC = nullptr;
    ThumbnailSetupPanel* PBT = nullptr;
    // Scale combos by family (Volts, Amps, Watts, Time): [0] maximum or
    // T.Len, [1] minimum or T.Min.
    QComboBox* CmbVMax = nullptr;
    QComboBox* CmbVMin = nullptr;
    QComboBox* CmbCMax = nullptr;
    QComboBox* CmbCMin = nullptr;
    QComboBox* CmbWMax = nullptr;
    QComboBox* CmbWMin = nullptr;
    QComboBox* CmbTMin = nullptr;
    QComboBox* CmbTLen = nullptr;
    QCheckBox* CheckAll = nullptr;
    QComboBox* CmbTable = nullptr;
    QTimer TimerOI;
    // The large chart's labels, index 0 the bottom (minimum).
    std::array<QLabel*, 11> LabSV{}, LabSC{}, LabSW{};
    std::array<QLabel*, 3> LabST{};
    std::array<SupplyThumbnail*, MaxSupplies> TS{};
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 11> panel{}; // 1..10 used

    // --- handlers ---
    void SelectSupply(int slot);
    void CmbSample_Click();
    void CmbPassMode_Click();
    void RefreshPanels();
    void ArrangeThumbnails();
    void LayoutThumbnails();
    void Toolbar1_Click(int position);
    void ShowSingleView();
    void ShowMultiView();
    void TextSetVC_GotFocus(int index);
    void TextSetVC_KeyUp(int index);
    void TextSetVC_MouseMove(int index);
    void CmdOKConnect_Click();
    void CmdOK_Click(int widthMm, int heightMm, bool scale43);
    void CmdCancel_Click();
    void AllOutputsOff_Click();
    // A scale box of a family was left, entered or chosen from.
    void ScaleEdited(ScaleFamily family, ScaleEdit edit);
    void CheckAll_Click();

    // --- group logs ---
    void ListGroupLogs();
    void CmbTable_Click();
    // Opens the selection dialog for a group-log action (12, 14, 17).
    void OpenGroupDialog(int action);
    void TimerOI_Timer();
    OutPutFrm* groupDialog() const { return groupDialog_; }
    // What the slots show: live readings, a saved table or an .xls file.
    enum class Showing { Live, Table, File };
    Showing showing() const { return showing_; }
    bool GroupDialogOpen = false;
    bool GroupDialogClosed = false;
    bool PollingWasEnabled = false;
    int PendingGroupAction = 0;
    QString GroupTableName;

signals:
    // The shut-down has finished (the "Multi" entry may be enabled again).
    void unloaded();
    // Loading has finished: the roster is identified and the first pass runs.
    void loaded();
    // A poll pass has finished and the panels show it.
    void passShown();
    // A write the store refused while the console was closing (the view
    // setting, the window size): the main window tells the operator.
    void storeWriteFailed(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void launch(QCoro::Task<void>&& task);
    QCoro::Task<void> Form_Load();
    QCoro::Task<void> Form_Unload();
    QCoro::Task<void> TextSetVC_Enter(int index);
    QCoro::Task<void> TextSetVC_LostFocus(int index);
    // The outcome's message first (if any), then the box's new text.
    QCoro::Task<void> showSetpointOutcome(int index, SetpointOutcome out);
    QCoro::Task<void> applyConnectSetup();
    QCoro::Task<void> allOutputsOff();
    QCoro::Task<void> saveGroupLog();
    QCoro::Task<void> exportGroupXls();
    QCoro::Task<void> openGroupXls();
    QCoro::Task<void> deleteGroupLog();
    QCoro::Task<void> openGroupLog(QString name);
    QCoro::Task<void> backToLive();
    QCoro::Task<void> runGroupAction(int action, bool restorePolling);
    // Shows a loaded log in the slots (polling already stopped).
    void showLoadedLog(const GroupLog& log, Showing source);
    void restorePolling();
    void buildUi();
    void buildPassControl(class QHBoxLayout* strip);
    // The stored pass mode into the session and the controls.
    void readPassMode();
    // CmbSample's entries for the pass mode, the session's period selected.
    void showSamplePeriods();
    void selectSamplePeriod(int seconds);
    QCoro::Task<void> noticeSharedAddress(QString ids);
    void buildToolbar();
    void buildScaleStrip(class QHBoxLayout* strip);
    void buildLargeChart();
    void layoutLargeChart();
    QComboBox* scaleCombo(ScaleFamily family, bool maximum) const;
    // The selected slot's scales into the combos and the large chart's labels.
    void showScales();
    void writeLargeChartLabels();
    // Stores a family's range in the selected row (or every row with "All
    // SP") and its slot(s).
    // False when the store refused a row (that slot keeps its stored scale).
    bool storeScale(ScaleFamily family, double max, double min, bool everyRow);
    // Tells the operator that a write was refused ("<what> could not be
    // stored: <reason>"); notices that come while one is up follow it.
    void reportStoreFailure(const QString& what, const QString& reason);
    QCoro::Task<void> showStoreFailures();
    // The window's size: the one remembered, else one that shows every
    // visible thumbnail of the roster (within the main window's area).
    void sizeWindowForRoster();
    void rememberWindowSize();
    void finishIfIdle();
    // A slot's digit panel: its newest sample, coloured by how it answers.
    void showDigits(int slot);
    void setPanel(int index, const QString& text);
    void writeCountPanels();
    void arrangeView();
    void applySetpointColour(int index, int colour);
    const SupplySlot& slot(int i) const { return session_->SupplySlots[size_t(i)]; }

    Store& store_;
    SharedState& shared_;
    ClosingSignal* closing_;
    MultiSessionPtr session_;
    ConsoleWindowTasks tasks_;
    bool unloading_ = false;
    bool loaded_ = false;
    bool singleView_ = false;
    int previousRows_ = 0;
    int promptsOpen_ = 0;
    Showing showing_ = Showing::Live;
    QPointer<OutPutFrm> groupDialog_;
    bool groupConfirmed_ = false;
    SlotSelection groupPicks_{};
    QStringList storeFailures_;
    bool storeNoticeUp_ = false;
};
