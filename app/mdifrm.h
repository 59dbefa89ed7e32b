#pragma once
#include <QMainWindow>
#include <QHash>
#include <QPointer>
#include <QLockFile>

#include <memory>

#include <QCoro/QCoroTask>

#include "app/alarmfrm.h"
#include "app/setcommfrm.h"
#include "history/historyfrm.h"
#include "link/closing_signal.h"
#include "multi/multifrm.h"
#include "single/mainfrm.h"

class AlarmEngine;
class AlarmNotices;
class QAction;
class QLabel;
class ServiceAlarmsView;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class Store;
struct SharedState;

// The main window: hosts the consoles as child windows and offers the menus
// that open and close them. The enabled state of each console's menu entry is
// that console's closing signal: disabled while it is open, enabling it asks
// the console to go away.
class MDIFrm : public QMainWindow {
    Q_OBJECT
public:
    MDIFrm(Store& store, SharedState& shared, QWidget* parent = nullptr);
    ~MDIFrm() override;

    // The "Settings" menu, for entries the features over the window add.
    QMenu* settingsMenu() const { return MnuSet; }

    MainFrm* singleConsole() const { return mainFrm_; }
    MultiFrm* multiConsole() const { return multiFrm_; }
    ClosingSignal& singleClosing() { return singleClosing_; }
    AlarmEngine& alarms() { return *alarms_; }
    AlarmFrm* alarmList() const { return alarmFrm_; }

    // Menu handlers.
    void MnuSC_Click();
    void MnuSC_S_Click();
    void MnuSC_M_Click();
    void MnuSC_Exit_Click();
    void MnuSet_Comm_Click();
    void MnuHistory_Click();
    void MnuAlarm_List_Click();
    void MnuAlarm_Rules_Click();
    void MnuAlarm_Sound_Click(bool on);
    void MnuHelp_Guide_Click();
    void MnuHelp_About_Click();

    // The folder the history window reads (the recorder's).
    void setRecordingFolder(const QString& folder);
    // While the bench service holds this store's bench: its open alarms and
    // the links it finds down, from its recording (status-bar label
    // "ServiceAlarms").
    ServiceAlarmsView* serviceAlarms() const { return serviceAlarms_; }
    HistoryFrm* historyWindow() const { return historyFrm_; }

    // A recording problem in the status bar while there is one: connect
    // each source's problem signal (an empty text: that source is fine
    // again; no problem left, no status bar).
    void showRecordingProblem(const QString& text);

signals:
    // A console window was made (its loading has started).
    void singleConsoleOpened(MainFrm* console);
    void multiConsoleOpened(MultiFrm* console);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildHelp();
    // The start panel shown while the area holds no window, centred in it.
    void showStartPanelWhenEmpty();
    void showStatusBarWhenNeeded();
    void showSingleConsole();
    void closeAfterConsoles();
    void applyPortSetup(const SetCommFrm::Values& values);
    void showMultiConsole();
    // A notice that runs on its own (the window's loop goes on meanwhile).
    QCoro::Task<void> showNotice(QString text);
    // Says why the bench cannot be had and offers the history window.
    QCoro::Task<void> offerHistory(QString why);
    bool singlePending() const;
    bool multiPending() const;
    void subWindowActivated(QMdiSubWindow* window);
    void setUpAlarms();
    void showAlarmCount();

    Store& store_;
    SharedState& shared_;
    QMdiArea* area_ = nullptr;
    ClosingSignal singleClosing_;
    ClosingSignal multiClosing_;
    QPointer<MainFrm> mainFrm_;
    // Held while the single console is open (see showSingleConsole).
    std::unique_ptr<QLockFile> singleSupplyLock_;
    QPointer<QMdiSubWindow> mainFrmWindow_;
    QPointer<MultiFrm> multiFrm_;
    QPointer<QMdiSubWindow> multiFrmWindow_;
    QHash<const QObject*, QString> recordingProblems_;
    bool multiUnloaded_ = false;
    QPointer<QMdiSubWindow> lastActive_;
    bool consolesUnloaded_ = false;
    AlarmEngine* alarms_ = nullptr;
    bool ownsAlarms_ = false;
    AlarmNotices* alarmNotices_ = nullptr;
    ServiceAlarmsView* serviceAlarms_ = nullptr;
    QPointer<AlarmFrm> alarmFrm_;
    QString recordingFolder_;
    QPointer<HistoryFrm> historyFrm_;
    QPointer<QMdiSubWindow> historyFrmWindow_;
    // Menus and their entries (the tests find them by object name); the
    // "Alarms" menu holds the list, the rules and the sound, "Help" the guide
    // and the About box. StartPanel shows what to do first over the empty
    // area; AlarmCount, in the status bar, how many alarms are open.
    QAction* MnuSC_S = nullptr;
    QAction* MnuSC_M = nullptr;
    QAction* MnuSC_Exit = nullptr;
    QAction* MnuSet_Comm = nullptr;
    QAction* MnuHistory = nullptr;
    QMenu* MnuSC = nullptr;
    QMenu* MnuSet = nullptr;
    QMenu* MnuAlarm = nullptr;
    QAction* MnuAlarm_List = nullptr;
    QAction* MnuAlarm_Rules = nullptr;
    QAction* MnuAlarm_Sound = nullptr;
    QLabel* AlarmCount = nullptr;
    QMenu* MnuHelp = nullptr;
    QAction* MnuHelp_Guide = nullptr;
    QAction* MnuHelp_About = nullptr;
    QLabel* StartPanel = nullptr;
};
