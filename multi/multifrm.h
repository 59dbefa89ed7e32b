#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/console_window_tasks.h"
#include <array>

#include <QCoro/QCoroTask>

#include "multi/session/group_log_workflow.h"
#include "multi/session/multi_session.h"
#include "multi/outputfrm.h"
#include "multi/session/scale_choice.h"
#include "multi/session/setpoint_entry.h"
#include "multi/supply_thumbnail.h"

class ClosingSignal;
class ConnectPanel;
class ThumbnailSetupPanel;
class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollBar;
class QStatusBar;
class QToolBar;
class Store;
struct SharedState;

// The multi-supply console ("Multi Windows"): a view over the roster session
// (MultiSession), which owns the slots, the link and every sequence that
// talks to the supplies, and over its group logs (GroupLogWorkflow), which
// own what the slots show. The window shows the slots as thumbnails, edits
// the roster in the connect set-up panel, raises setpoints for the selected
// supply and asks the operator what the group-log actions need. Its own
// sequences (loading, prompts, shut-down) check a guard after every
// suspension, so destroying the window at any moment is safe.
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
    GroupLogWorkflow& groupLogs() { return *groupLogs_; }

    // --- what the window shows ---
    // What the slots show: live readings, a saved table or an .xls file.
    using Showing = LogSource;
    Showing showing() const { return groupLogs_->showing(); }
    qint16 viewMode() const { return viewMode_; } // 0 digits, 1 log, 2 both (ShowTandL)
    qint16 selectedSupply() const { return selected_; }
    float thumbnailWidthMm() const { return thumbnailWidthMm_; }
    SupplyThumbnail* thumbnail(int slot) const { return thumbnails_[size_t(slot)]; }
    QWidget* thumbnailArea() const { return thumbnailArea_; }
    QComboBox* samplePeriodBox() const { return samplePeriodBox_; }
    QComboBox* passModeBox() const { return passModeBox_; }
    OutPutFrm* groupDialog() const { return groupDialog_; }

    // --- the operator's actions ---
    void selectSupply(int slot);
    void showDigitsView();
    void showLogView();
    void showDigitsAndLogView();
    void showSingleView();
    void showMultiView();
    void toggleConnectSetup();
    void toggleThumbnailSetup();
    void saveLogClicked();
    void deleteLogClicked();
    void exportXlsClicked();
    void openXlsClicked();
    void closeLogClicked();
    void printLogClicked();
    void allOutputsOffClicked();
    void samplePeriodChosen();
    void passModeChosen();
    // The connect set-up's "Close": the roster's flags are taken over.
    void closeConnectSetup();
    // The thumbnail set-up's "OK" and "Cancel".
    void applyThumbnailSetup(int widthMm, int heightMm, bool scale43);
    void closeThumbnailSetup();
    // A scale box of a family was left, entered or chosen from.
    void scaleEdited(ScaleFamily family, ScaleEdit edit);
    void allScalesClicked();
    // A group log (or "(Close Table)") chosen from the list.
    void groupLogChosen();
    void listGroupLogs();

    // --- drawing ---
    void refreshPanels();
    void arrangeThumbnails();
    void layoutThumbnails();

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
    QCoro::Task<void> loadConsole();
    QCoro::Task<void> unloadConsole();
    void setViewMode(int mode);
    // A set-up panel takes the view area: the thumbnails and the large chart go.
    void hideViewsForSetup();

    // --- setpoints ---
    void setpointFocused(int index);
    void setpointTyped(int index);
    void setpointHovered(int index);
    QCoro::Task<void> setpointEntered(int index);
    QCoro::Task<void> setpointLeft(int index);
    // The outcome's message first (if any), then the box's new text.
    QCoro::Task<void> showSetpointOutcome(int index, SetpointOutcome out);
    void applySetpointColour(int index, int colour);

    QCoro::Task<void> applyConnectSetup();
    QCoro::Task<void> allOutputsOff();

    // --- group logs ---
    // Opens the selection dialog for a group-log action.
    void openGroupDialog(int action);
    QCoro::Task<void> runGroupAction(int action, bool restorePolling);
    QCoro::Task<void> saveGroupLog();
    QCoro::Task<void> exportGroupXls();
    QCoro::Task<void> openGroupXls();
    QCoro::Task<void> deleteGroupLog();
    QCoro::Task<void> openGroupLog(QString name);
    QCoro::Task<void> backToLive();
    // A loaded log came on screen (polling already stopped).
    void showLoadedLog(int firstSlot);
    // The live slots are back, just before the first pass.
    void showLiveAgain();

    // --- building ---
    void buildUi();
    void buildToolbar();
    void buildPassControl(QHBoxLayout* strip);
    void buildScaleStrip(QHBoxLayout* strip);
    void buildLargeChart();
    void layoutLargeChart();

    // --- pass control ---
    // The stored pass mode into the session and the controls.
    void readPassMode();
    // The sample period box's entries for the pass mode, the period shown
    // selected.
    void showSamplePeriods();
    void selectSamplePeriod(int seconds);
    QCoro::Task<void> noticeSharedAddress(QString ids);
    QCoro::Task<void> noticeRosterProblems(QStringList problems);

    // --- scales ---
    QComboBox* scaleBox(ScaleFamily family, bool maximum) const;
    // The selected slot's scales into the boxes and the large chart's labels.
    void showScales();
    void writeLargeChartLabels();
    // Stores a family's range in the selected row (or every row with "All
    // SP") and its slot(s). False when the store refused a row (that slot
    // keeps its stored scale).
    bool storeScale(ScaleFamily family, double max, double min, bool everyRow);

    // --- store failures ---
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
    void setStatus(int panel, const QString& text);
    void writeCountPanels();
    void arrangeView();
    // The slot as shown: live, or of the loaded log.
    const SupplySlot& slot(int i) const { return groupLogs_->shownSlot(i); }

    Store& store_;
    SharedState& shared_;
    ClosingSignal* closing_;
    MultiSessionPtr session_;
    GroupLogWorkflow* groupLogs_ = nullptr;
    ConsoleWindowTasks tasks_;

    // --- view state ---
    qint16 viewMode_ = 1;
    qint16 selected_ = 0;
    float thumbnailWidthMm_ = 20;
    float thumbnailHeightMm_ = 15;
    bool unloading_ = false;
    bool loaded_ = false;
    bool singleView_ = false;
    int previousRows_ = 0;
    int promptsOpen_ = 0;
    QPointer<OutPutFrm> groupDialog_;
    QStringList storeFailures_;
    bool storeNoticeUp_ = false;

    // --- controls ---
    QToolBar* toolbar_ = nullptr;
    QAction* digitsViewAction_ = nullptr;
    QAction* logViewAction_ = nullptr;
    QAction* digitsAndLogViewAction_ = nullptr;
    QAction* singleViewAction_ = nullptr;
    QAction* multiViewAction_ = nullptr;
    QAction* connectSetupAction_ = nullptr;
    QAction* thumbnailSetupAction_ = nullptr;
    QAction* saveLogAction_ = nullptr;
    QAction* deleteLogAction_ = nullptr;
    QAction* exportXlsAction_ = nullptr;
    QAction* openXlsAction_ = nullptr;
    QAction* closeLogAction_ = nullptr;
    QAction* printLogAction_ = nullptr;
    QAction* allOutputsOffAction_ = nullptr;
    QComboBox* samplePeriodBox_ = nullptr;
    QComboBox* passModeBox_ = nullptr; // "one by one" / "all at once"
    std::array<QLineEdit*, 2> setpointBoxes_{}; // volts, amperes
    QComboBox* groupLogBox_ = nullptr;
    // Scale boxes by family: maximum (T.Len) and minimum (T.Min).
    std::array<QComboBox*, 4> scaleMaxBoxes_{};
    std::array<QComboBox*, 4> scaleMinBoxes_{};
    QCheckBox* allScalesBox_ = nullptr;
    QWidget* viewArea_ = nullptr;
    QWidget* thumbnailArea_ = nullptr;
    QScrollBar* thumbnailScroll_ = nullptr;
    std::array<SupplyThumbnail*, MaxSupplies> thumbnails_{};
    QWidget* largeChartPanel_ = nullptr;
    LogPicture* largeChart_ = nullptr;
    // The large chart's labels, index 0 the bottom (minimum).
    std::array<QLabel*, 11> voltLabels_{}, ampLabels_{}, wattLabels_{};
    std::array<QLabel*, 3> timeLabels_{};
    ConnectPanel* connectPanel_ = nullptr;
    ThumbnailSetupPanel* thumbnailSetupPanel_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<QLabel*, 11> statusPanels_{}; // 1..10 used
};
