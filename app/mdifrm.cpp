#include "app/mdifrm.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include <QCoro/QCoroTask>

#include "alarms/alarm_engine.h"
#include "alarms/alarm_rules_store.h"
#include "app/alarm_notices.h"
#include "app/alarm_rules_dialog.h"
#include "app/alarmfrm.h"
#include "app/help_texts.h"
#include "app/service_alarms.h"
#include "ui/prompter.h"
#include "ui/window_placement.h"
#include "app/setcommfrm.h"
#include "history/historyfrm.h"
#include "multi/multifrm.h"
#include "single/mainfrm.h"
#include "single/session/link_settings.h"
#include "store/bench_lock.h"
#include "store/caption.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/shared_state.h"
#include "store/store.h"

MDIFrm::MDIFrm(Store& store, SharedState& shared, QWidget* parent)
    : QMainWindow(parent), store_(store), shared_(shared)
{
    setObjectName(QStringLiteral("MDIFrm"));
    setWindowTitle(ApplicationCaption(KRN_VERSION_MAJOR, KRN_VERSION_MINOR,
                                      KRN_VERSION_PATCH));
    area_ = new QMdiArea(this);
    area_->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(area_);
    connect(area_, &QMdiArea::subWindowActivated, this, &MDIFrm::subWindowActivated);
    buildMenus();
    buildHelp();
    setUpAlarms();
    // Sized for the screen it opens on, at any scale.
    resize(SizeForScreen(this, QSize(1280, 860)));
}

MDIFrm::~MDIFrm()
{
    // The consoles go before the closing signals they hold. Destroying one
    // abandons its session: whatever it still runs ends without a window.
    delete mainFrmWindow_.data();
    delete mainFrm_.data();
    delete multiFrmWindow_.data();
    delete multiFrm_.data();
    // So does the history window: a child window left to the area would be
    // hidden after this window's own part is gone, and the area's activation
    // signal would reach it.
    delete historyFrmWindow_.data();
    delete historyFrm_.data();
    delete alarmFrm_.data();
    if (ownsAlarms_)
        shared_.alarms = nullptr;
}

void MDIFrm::buildMenus()
{
    MnuSC = menuBar()->addMenu(QStringLiteral("Supply &Connect"));
    MnuSC->setObjectName(QStringLiteral("MnuSC"));
    MnuSC_S = MnuSC->addAction(QStringLiteral("Single"));
    MnuSC_S->setObjectName(QStringLiteral("MnuSC_S"));
    MnuSC_M = MnuSC->addAction(QStringLiteral("Multi"));
    MnuSC_M->setObjectName(QStringLiteral("MnuSC_M"));
    QAction* separator = MnuSC->addSeparator();
    separator->setObjectName(QStringLiteral("MnuSC_Not00"));
    MnuSC_Exit = MnuSC->addAction(QStringLiteral("Exit"));
    MnuSC_Exit->setObjectName(QStringLiteral("MnuSC_Exit"));
    MnuSet = menuBar()->addMenu(QStringLiteral("&Setup"));
    MnuSet->setObjectName(QStringLiteral("MnuSet"));
    MnuSet_Comm = MnuSet->addAction(QStringLiteral("COMM Port Setup"));
    MnuSet_Comm->setObjectName(QStringLiteral("MnuSet_Comm"));
    MnuHistory = menuBar()->addAction(QStringLiteral("&History"));
    MnuHistory->setObjectName(QStringLiteral("MnuHistory"));

    // A console's closing signal follows its menu entry: enabled = closing.
    singleClosing_.set(MnuSC_S->isEnabled());
    multiClosing_.set(MnuSC_M->isEnabled());
    connect(MnuSC_S, &QAction::enabledChanged, &singleClosing_, &ClosingSignal::set);
    connect(MnuSC_M, &QAction::enabledChanged, &multiClosing_, &ClosingSignal::set);

    connect(MnuSC, &QMenu::aboutToShow, this, &MDIFrm::MnuSC_Click);
    connect(MnuSC_S, &QAction::triggered, this, &MDIFrm::MnuSC_S_Click);
    connect(MnuSC_M, &QAction::triggered, this, &MDIFrm::MnuSC_M_Click);
    connect(MnuSC_Exit, &QAction::triggered, this, &MDIFrm::MnuSC_Exit_Click);
    connect(MnuSet_Comm, &QAction::triggered, this, &MDIFrm::MnuSet_Comm_Click);
    connect(MnuHistory, &QAction::triggered, this, &MDIFrm::MnuHistory_Click);

    MnuAlarm = menuBar()->addMenu(QStringLiteral("&Alarms"));
    MnuAlarm->setObjectName(QStringLiteral("MnuAlarm"));
    MnuAlarm_List = MnuAlarm->addAction(QStringLiteral("Alarm List"));
    MnuAlarm_List->setObjectName(QStringLiteral("MnuAlarm_List"));
    MnuAlarm_Rules = MnuAlarm->addAction(QStringLiteral("Alarm Rules..."));
    MnuAlarm_Rules->setObjectName(QStringLiteral("MnuAlarm_Rules"));
    MnuAlarm_Sound = MnuAlarm->addAction(QStringLiteral("Alarm Sound"));
    MnuAlarm_Sound->setObjectName(QStringLiteral("MnuAlarm_Sound"));
    MnuAlarm_Sound->setCheckable(true);
    connect(MnuAlarm_List, &QAction::triggered, this, &MDIFrm::MnuAlarm_List_Click);
    connect(MnuAlarm_Rules, &QAction::triggered, this, &MDIFrm::MnuAlarm_Rules_Click);
    connect(MnuAlarm_Sound, &QAction::toggled, this, &MDIFrm::MnuAlarm_Sound_Click);
}

void MDIFrm::buildHelp()
{
    MnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    MnuHelp->setObjectName(QStringLiteral("MnuHelp"));
    MnuHelp_Guide = MnuHelp->addAction(QStringLiteral("User Guide"));
    MnuHelp_Guide->setObjectName(QStringLiteral("MnuHelp_Guide"));
    MnuHelp_About = MnuHelp->addAction(QStringLiteral("About KRN Control"));
    MnuHelp_About->setObjectName(QStringLiteral("MnuHelp_About"));
    connect(MnuHelp_Guide, &QAction::triggered, this, &MDIFrm::MnuHelp_Guide_Click);
    connect(MnuHelp_About, &QAction::triggered, this, &MDIFrm::MnuHelp_About_Click);

    // Keys for the common actions; the menus' texts stay as they are.
    MnuSC_S->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    MnuSC_M->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    MnuSC_Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    MnuSet_Comm->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    MnuHistory->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    MnuAlarm_List->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    MnuHelp_Guide->setShortcut(QKeySequence(Qt::Key_F1));
    for (QAction* action : {MnuSC_S, MnuSC_M, MnuSC_Exit, MnuSet_Comm, MnuHistory, MnuAlarm_List, MnuHelp_Guide})
        action->setShortcutContext(Qt::ApplicationShortcut);
    // "History" sits on the menu bar itself: its key must reach it there too.
    addAction(MnuHistory);

    StartPanel = new QLabel(StartPanelText(), area_);
    StartPanel->setObjectName(QStringLiteral("StartPanel"));
    StartPanel->setTextFormat(Qt::RichText);
    StartPanel->setWordWrap(true);
    StartPanel->setMargin(16);
    StartPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    StartPanel->setAutoFillBackground(true);
    StartPanel->setBackgroundRole(QPalette::Base);
    area_->viewport()->installEventFilter(this);
    area_->installEventFilter(this);
    showStartPanelWhenEmpty();
}

void MDIFrm::showStartPanelWhenEmpty()
{
    if (!StartPanel)
        return;
    const bool empty = area_->subWindowList().isEmpty();
    StartPanel->setVisible(empty);
    if (!empty)
        return;
    const QRect room = area_->rect();
    const int width = std::min(room.width() - 24, std::max(320, fontMetrics().averageCharWidth() * 64));
    const int height = std::min(room.height() - 24, StartPanel->heightForWidth(width));
    QRect r(0, 0, std::max(100, width), std::max(60, height));
    r.moveCenter(room.center());
    StartPanel->setGeometry(r);
    StartPanel->raise();
}

bool MDIFrm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::Resize:
        // After the change has settled (a window is added before it shows).
        QTimer::singleShot(0, this, &MDIFrm::showStartPanelWhenEmpty);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MDIFrm::MnuHelp_Guide_Click()
{
    const QString file = DocumentationFile(QCoreApplication::applicationDirPath(), QStringLiteral(KRN_SOURCE_DIR));
    if (file.isEmpty()) {
        showNotice(QStringLiteral("The user guide is not installed: it is docs/user-guide.md of the program's "
                                  "package or source tree."));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        showNotice(QStringLiteral("The user guide could not be opened: no program is set to show %1.")
                       .arg(QDir::toNativeSeparators(file)));
}

void MDIFrm::MnuHelp_About_Click()
{
    const QString version =
        QStringLiteral("%1.%2.%3").arg(KRN_VERSION_MAJOR).arg(KRN_VERSION_MINOR).arg(KRN_VERSION_PATCH);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About KRN Control"),
                                AboutText(version, QFileInfo(store_.path()).absolutePath(), recordingFolder_),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AboutFrm"));
    box->setTextFormat(Qt::RichText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the consoles go on while it is up.
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MDIFrm::setUpAlarms()
{
    // The engine outlives the consoles that feed it; start-up may have made
    // it already (the rules imported at start).
    if (!shared_.alarms) {
        alarms_ = new AlarmEngine(this);
        ownsAlarms_ = true;
        QString error;
        alarms_->setRules(ReadStoredRules(store_.db(), &error));
        if (!error.isEmpty())
            qWarning("the alarm rules could not be read: %s", qPrintable(error));
        shared_.alarms = alarms_;
    }
    alarms_ = shared_.alarms;
    alarms_->setEvents(shared_.events);
    AlarmCount = new QLabel(statusBar());
    AlarmCount->setObjectName(QStringLiteral("AlarmCount"));
    statusBar()->addPermanentWidget(AlarmCount);
    alarmNotices_ = new AlarmNotices(*alarms_, statusBar(), this);
    auto* serviceLabel = new QLabel(statusBar());
    statusBar()->addPermanentWidget(serviceLabel);
    serviceAlarms_ = new ServiceAlarmsView(QFileInfo(store_.path()).absolutePath(), recordingFolder_, serviceLabel, this);
    const bool sound = ReadSettingOrDefault(store_.sys(), QLatin1String(SettingKey::AlarmSound), QStringLiteral("N"))
                       == QLatin1String("Y");
    alarmNotices_->setSoundOn(sound);
    const QSignalBlocker quiet(MnuAlarm_Sound);
    MnuAlarm_Sound->setChecked(sound);
    connect(alarms_, &AlarmEngine::alarmChanged, this, &MDIFrm::showAlarmCount);
    showAlarmCount();
}

void MDIFrm::setRecordingFolder(const QString& folder)
{
    recordingFolder_ = folder;
    if (serviceAlarms_)
        serviceAlarms_->setRecordingFolder(folder);
}

void MDIFrm::showAlarmCount()
{
    const int open = alarms_->openCount();
    const int unacknowledged = alarms_->unacknowledgedCount();
    AlarmCount->setText(unacknowledged > 0
                            ? QStringLiteral("Alarms: %1 (%2 not acknowledged)").arg(open).arg(unacknowledged)
                            : QStringLiteral("Alarms: %1").arg(open));
    AlarmCount->setStyleSheet(open > 0 ? QStringLiteral("QLabel { background: #c81e1e; color: white; padding: 0 6px; }")
                                       : QString());
    showStatusBarWhenNeeded();
}

void MDIFrm::MnuAlarm_List_Click()
{
    // Its own window, beside the consoles: looking at it does not
    // activate a console again (which would identify its supply anew).
    if (!alarmFrm_) {
        alarmFrm_ = new AlarmFrm(*alarms_, this);
        alarmFrm_->setWindowFlag(Qt::Window);
        alarmFrm_->setAttribute(Qt::WA_DeleteOnClose);
        PlaceOverOwner(alarmFrm_, this, alarmFrm_->size());
    }
    alarmFrm_->show();
    alarmFrm_->raise();
    alarmFrm_->activateWindow();
}

void MDIFrm::MnuAlarm_Rules_Click()
{
    auto* dialog = new AlarmRulesFrm(store_, *alarms_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    PlaceOverOwner(dialog, this, dialog->size());
    dialog->open();
}

void MDIFrm::MnuAlarm_Sound_Click(bool on)
{
    alarmNotices_->setSoundOn(on);
    WriteSetting(store_.sys(), QLatin1String(SettingKey::AlarmSound), on ? QStringLiteral("Y") : QStringLiteral("N"));
}

void MDIFrm::MnuSC_Click()
{
    // The multi-supply console works only over Ethernet.
    if (shared_.LinkMode == 0)
        MnuSC_M->setEnabled(false);
    else if (shared_.LinkMode == 1)
        MnuSC_M->setEnabled(!shared_.MultiFrmOpen);
}

void MDIFrm::MnuSC_S_Click()
{
    MnuSC_S->setEnabled(false);
    showSingleConsole();
}

void MDIFrm::showSingleConsole()
{
    if (!mainFrm_) {
        // One owner of the single supply per store: this console or the bench
        // service run for it. A lock that cannot be made for another reason
        // (a folder not writable) does not keep the console closed.
        StoreLockResult owned = LockSingleSupply(QFileInfo(store_.path()).absolutePath());
        if (!owned.heldElsewhere.isEmpty()) {
            MnuSC_S->setEnabled(true);
            showNotice(owned.heldElsewhere);
            return;
        }
        singleSupplyLock_ = std::move(owned.lock);
        mainFrm_ = new MainFrm(store_, shared_, &singleClosing_);
        // The last step of the console's shut-down: "Single" is offered again,
        // which is also the signal that ends every wait the console still has.
        connect(mainFrm_, &MainFrm::unloaded, this, [this] {
            singleSupplyLock_.reset();
            MnuSC_S->setEnabled(true);
        });
        connect(mainFrm_, &MainFrm::stepTableNotSaved, this, [this](const QString& reason) {
            showNotice(QStringLiteral("The step table could not be saved: %1").arg(reason));
        });
        mainFrmWindow_ = area_->addSubWindow(mainFrm_);
        // Its first activation is part of its loading.
        lastActive_ = mainFrmWindow_;
        mainFrmWindow_->setAttribute(Qt::WA_DeleteOnClose);
        mainFrmWindow_->setWindowTitle(mainFrm_->windowTitle());
        // Inside the area, whatever was open before.
        PlaceInArea(mainFrmWindow_, QSize(1180, 760));
        mainFrmWindow_->show();
        emit singleConsoleOpened(mainFrm_);
        mainFrm_->startLoad();
    } else {
        mainFrmWindow_->show();
        area_->setActiveSubWindow(mainFrmWindow_);
    }
}

void MDIFrm::MnuSC_M_Click()
{
    // The bench service runs this store's bench: the console would only find
    // its port busy. The operator is told so and offered its recording.
    const QString holder = BenchHolder(QFileInfo(store_.path()).absolutePath());
    if (!holder.isEmpty()) {
        offerHistory(holder);
        return;
    }
    // The multi-supply console closes the single one first.
    auto afterUnload = [this] {
        MnuSC_M->setEnabled(false);
        showMultiConsole();
    };
    if (mainFrm_ && !mainFrm_->hasUnloaded()) {
        connect(mainFrm_, &MainFrm::unloaded, this, afterUnload, Qt::SingleShotConnection);
        mainFrm_->requestUnload();
    } else {
        afterUnload();
    }
}

void MDIFrm::MnuHistory_Click()
{
    // One history window; it reads the recording while the consoles write it.
    if (historyFrmWindow_) {
        historyFrmWindow_->show();
        area_->setActiveSubWindow(historyFrmWindow_);
        return;
    }
    if (recordingFolder_.isEmpty()) {
        showNotice(QStringLiteral("No recording folder is set, so there is no history to show."));
        return;
    }
    historyFrm_ = new HistoryFrm(recordingFolder_);
    historyFrmWindow_ = area_->addSubWindow(historyFrm_);
    historyFrmWindow_->setAttribute(Qt::WA_DeleteOnClose);
    historyFrmWindow_->setWindowTitle(historyFrm_->windowTitle());
    // Inside the main window's area, whatever its size and scale.
    PlaceInArea(historyFrmWindow_, QSize(1240, 700));
    historyFrmWindow_->show();
}

void MDIFrm::MnuSC_Exit_Click()
{
    // Ends at once: the consoles' shut-down (and its "ENDS") does not run.
    QApplication::exit(0);
}

void MDIFrm::MnuSet_Comm_Click()
{
    SetCommFrm::Values current;
    current.linkMode = shared_.LinkMode;
    const PortSetupTexts stored = StoredPortSetup(store_.sys());
    current.remoteIp = stored.remoteIp;
    current.remotePort = stored.remotePort;
    current.multiLocalPort = ReadSettingOrDefault(store_.sys(), QLatin1String(SettingKey::MultiLocalPort),
                                                  QString::number(DefaultMultiLocalPort));
    SetCommFrm::Values defaults;
    defaults.linkMode = 1;
    defaults.remoteIp = DefaultRemoteIp(QString());
    defaults.remotePort = QStringLiteral("4001");
    if (mainFrm_)
        defaults.remoteIp = mainFrm_->defaultRemoteIp();

    // Modal for the main window, without a nested event loop: the console
    // keeps polling while the dialog is up.
    auto* dialog = new SetCommFrm(current, defaults, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyPortSetup(dialog->values()); });
    dialog->open();
}

void MDIFrm::applyPortSetup(const SetCommFrm::Values& v)
{
    const QString multiPort = QString::number(v.multiLocalPort.toInt());
    if (multiPort != ReadSettingOrDefault(store_.sys(), QLatin1String(SettingKey::MultiLocalPort),
                                          QString::number(DefaultMultiLocalPort))) {
        const StoreResult saved = WriteSetting(store_.sys(), QLatin1String(SettingKey::MultiLocalPort), multiPort);
        if (!saved)
            showNotice(QStringLiteral("The multi-supply console's local port could not be saved: ") + saved.error);
        else if (multiPending())
            showNotice(QStringLiteral("The multi-supply console uses local port %1 from its next open.")
                           .arg(multiPort));
    }
    if (mainFrm_) {
        // The open console applies them as its own "Apply" does.
        mainFrm_->applyLinkSettings(v.linkMode, v.remoteIp, v.remotePort);
        return;
    }
    shared_.LinkMode = static_cast<qint16>(v.linkMode);
    SavePortSetup(store_.sys(), v.linkMode, v.remoteIp, v.remotePort);
}

bool MDIFrm::singlePending() const
{
    return mainFrm_ && !mainFrm_->hasUnloaded();
}

bool MDIFrm::multiPending() const
{
    return multiFrm_ && !multiUnloaded_;
}

void MDIFrm::closeEvent(QCloseEvent* event)
{
    // The consoles are unloaded first, each running its shut-down.
    if (!consolesUnloaded_ && (singlePending() || multiPending())) {
        event->ignore();
        if (singlePending()) {
            connect(mainFrm_, &MainFrm::unloaded, this, &MDIFrm::closeAfterConsoles, Qt::SingleShotConnection);
            mainFrm_->requestUnload();
        }
        if (multiPending()) {
            connect(multiFrm_, &MultiFrm::unloaded, this, &MDIFrm::closeAfterConsoles, Qt::SingleShotConnection);
            multiFrm_->requestUnload();
        }
        return;
    }
    event->accept();
    QApplication::exit(0);
}

void MDIFrm::closeAfterConsoles()
{
    if (singlePending() || multiPending())
        return;
    consolesUnloaded_ = true;
    // Queued: the consoles' shut-down may end inside this window's own
    // closeEvent, where a nested close() would be ignored and the program
    // would run on without its console.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

QCoro::Task<void> MDIFrm::offerHistory(QString why)
{
    QPointer<MDIFrm> self(this);
    const Prompter::Answer answer = co_await Prompter::current().question(
        this, why + QStringLiteral("\n\nOpen the history window to see the bench's recording?"));
    if (self && answer == Prompter::Answer::Yes)
        MnuHistory_Click();
}

QCoro::Task<void> MDIFrm::showNotice(QString text)
{
    co_await Prompter::current().notice(this, text);
}

void MDIFrm::showMultiConsole()
{
    if (multiFrm_) {
        multiFrmWindow_->show();
        area_->setActiveSubWindow(multiFrmWindow_);
        return;
    }
    multiFrm_ = new MultiFrm(store_, shared_, &multiClosing_);
    multiUnloaded_ = false;
    // The last step of its shut-down: "Multi" is offered again, which also
    // ends every wait the console still has.
    connect(multiFrm_, &MultiFrm::storeWriteFailed, this, [this](const QString& text) { showNotice(text); });
    connect(multiFrm_, &MultiFrm::unloaded, this, [this] {
        multiUnloaded_ = true;
        MnuSC_M->setEnabled(true);
    });
    multiFrmWindow_ = area_->addSubWindow(multiFrm_);
    lastActive_ = multiFrmWindow_;
    multiFrmWindow_->setAttribute(Qt::WA_DeleteOnClose);
    multiFrmWindow_->setWindowTitle(multiFrm_->windowTitle());
    // Inside the area, whatever was open before (the roster sizes it later).
    PlaceInArea(multiFrmWindow_, QSize(1180, 760));
    multiFrmWindow_->show();
    emit multiConsoleOpened(multiFrm_);
    multiFrm_->startLoad();
}

void MDIFrm::subWindowActivated(QMdiSubWindow* window)
{
    if (!window)
        return;
    // The console runs its activation each time it becomes the active child
    // window again (not at its first showing: its loading activates it).
    const bool again = window != lastActive_;
    lastActive_ = window;
    if (again && window == mainFrmWindow_ && mainFrm_)
        mainFrm_->activate();
}

void MDIFrm::showRecordingProblem(const QString& text)
{
    const QObject* source = sender();
    if (text.isEmpty())
        recordingProblems_.remove(source);
    else
        recordingProblems_.insert(source, text);
    QStringList texts = recordingProblems_.values();
    texts.sort();
    if (texts.isEmpty()) {
        if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->clearMessage();
    } else {
        statusBar()->showMessage(texts.join(QLatin1Char(' ')));
    }
    showStatusBarWhenNeeded();
}

void MDIFrm::showStatusBarWhenNeeded()
{
    // Shown while it has something to say: a recording problem or an open
    // alarm (its count, and the alarm's text without a notification service).
    const bool needed = !recordingProblems_.isEmpty() || (alarms_ && alarms_->openCount() > 0);
    if (QStatusBar* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setVisible(needed);
}
