#include "multi/multifrm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

#include "ui/elided_label.h"
#include "ui/prompter.h"
#include "common/bench_events.h"
#include "common/number_format.h"
#include "link/closing_signal.h"
#include "multi/connect_panel.h"
#include "multi/digit_panel.h"
#include "multi/session/poll_schedule.h"
#include "multi/session/setpoint_entry.h"
#include "multi/session/slot_supply.h"
#include "multi/slot_alarm_marks.h"
#include "multi/thumbnail_layout.h"
#include "multi/thumbnail_setup_panel.h"
#include "store/record_set.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/shared_state.h"
#include "store/store.h"

namespace {

template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

struct ButtonSpec {
    int position; // the button's place on the toolbar (its objectName's number)
    QAction* MultiFrm::*action;
    void (MultiFrm::*clicked)();
    const char* text;
    const char* tip;
};

const QColor kInRange{0, 128, 0};

} // namespace

MultiFrm::MultiFrm(Store& store, SharedState& shared, ClosingSignal* closing, QWidget* parent)
    : QWidget(parent), store_(store), shared_(shared), closing_(closing),
      session_(MultiSession::create(store, shared, closing)),
      tasks_(this, [this] { return session_->runningTasks(); })
{
    setObjectName(QStringLiteral("MultiFrm"));
    setWindowTitle(QStringLiteral("Multi Windows"));
    thumbnailWidthMm_ = store.startup().ThumbnailWidth;
    thumbnailHeightMm_ = store.startup().ThumbnailHeight;
    groupLogs_ = new GroupLogWorkflow(session_, store.db(), this);
    buildUi();
    connect(groupLogs_, &GroupLogWorkflow::actionDue, this,
            [this](int action, bool restore) { launch(runGroupAction(action, restore)); });
    connect(groupLogs_, &GroupLogWorkflow::logShown, this, &MultiFrm::showLoadedLog);
    connect(groupLogs_, &GroupLogWorkflow::liveShown, this, &MultiFrm::showLiveAgain);

    MultiSession* s = session_.get();
    connect(s, &MultiSession::slotPolled, this, [this](int i) {
        if (thumbnails_[size_t(i)]->isVisible())
            showDigits(i);
    });
    connect(s, &MultiSession::passDone, this, [this] {
        refreshPanels();
        emit passShown();
    });
    // A setpoint sent to the selected supply from elsewhere (the remote
    // interfaces) shows in its box as Enter would have left it.
    connect(s, &MultiSession::setpointSent, this, [this](int slot, int index, float value) {
        if (slot != selected_ || index < 0 || index > 1)
            return;
        const QString text = FormatNumber(value, index == 0 ? QStringLiteral("0.0V") : QStringLiteral("0.00A"));
        if (setpointBoxes_[size_t(index)]->text() != text)
            setpointBoxes_[size_t(index)]->setText(text);
    });
    connect(s, &MultiSession::closingNoticed, this, &MultiFrm::requestUnload);
    connect(s, &MultiSession::taskEnded, this, &MultiFrm::finishIfIdle);
    if (shared.alarms)
        AttachMultiAlarms(this, *shared.alarms);
}

MultiFrm::~MultiFrm()
{
    // Whatever still runs in the session ends at once and touches no widget.
    session_->abandon();
}

// ---------------------------------------------------------------- widgets

void MultiFrm::buildToolbar()
{
    // Tool tips are the operator's names for the buttons; positions 1, 5, 8
    // and 11 are separators.
    const ButtonSpec buttons[] = {
        {2, &MultiFrm::digitsViewAction_, &MultiFrm::showDigitsView, "Digital", "Show Digital"},
        {3, &MultiFrm::logViewAction_, &MultiFrm::showLogView, "Log", "Show Log"},
        {4, &MultiFrm::digitsAndLogViewAction_, &MultiFrm::showDigitsAndLogView, "Digital+Log", "Show Digital and Log"},
        {6, &MultiFrm::singleViewAction_, &MultiFrm::showSingleView, "Single", "Single Alleyway Display"},
        {7, &MultiFrm::multiViewAction_, &MultiFrm::showMultiView, "Multi", "Multi Alleyway Display"},
        {9, &MultiFrm::connectSetupAction_, &MultiFrm::toggleConnectSetup, "Connect", "Multi Power Suppply Connect Setup"},
        {10, &MultiFrm::thumbnailSetupAction_, &MultiFrm::toggleThumbnailSetup, "Thumbnails", "Log Thumbnails Setup"},
        {12, &MultiFrm::saveLogAction_, &MultiFrm::saveLogClicked, "Save", "Save Log"},
        {13, &MultiFrm::deleteLogAction_, &MultiFrm::deleteLogClicked, "Delete", "Delete Log"},
        {14, &MultiFrm::exportXlsAction_, &MultiFrm::exportXlsClicked, "Export", "Export to a file Log of xls type"},
        {15, &MultiFrm::openXlsAction_, &MultiFrm::openXlsClicked, "Open", "Open file Log of xls type"},
        {16, &MultiFrm::closeLogAction_, &MultiFrm::closeLogClicked, "Close", "Colse file Log of xls type"},
        {17, &MultiFrm::printLogAction_, &MultiFrm::printLogClicked, "Print", "Print Log"},
    };
    toolbar_ = named(new QToolBar(this), QStringLiteral("Toolbar1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    int next = 1;
    for (const ButtonSpec& b : buttons) {
        for (; next < b.position; ++next)
            toolbar_->addSeparator();
        QAction* a = toolbar_->addAction(QString::fromLatin1(b.text));
        a->setObjectName(QStringLiteral("Toolbar1Button(%1)").arg(b.position));
        a->setToolTip(QString::fromLatin1(b.tip));
        this->*b.action = a;
        connect(a, &QAction::triggered, this, b.clicked);
        next = b.position + 1;
    }
    auto* panelViews = new QActionGroup(this);
    for (QAction* a : {digitsViewAction_, logViewAction_, digitsAndLogViewAction_}) {
        a->setCheckable(true);
        panelViews->addAction(a);
    }
    auto* layouts = new QActionGroup(this);
    for (QAction* a : {singleViewAction_, multiViewAction_}) {
        a->setCheckable(true);
        layouts->addAction(a);
    }
    multiViewAction_->setChecked(true);
    connectSetupAction_->setCheckable(true);
    thumbnailSetupAction_->setCheckable(true);
    toolbar_->addSeparator();
    allOutputsOffAction_ = toolbar_->addAction(QStringLiteral("All outputs off"));
    allOutputsOffAction_->setObjectName(QStringLiteral("AllOutputsOff"));
    allOutputsOffAction_->setToolTip(QStringLiteral("Switch the output off on every connected supply"));
    connect(allOutputsOffAction_, &QAction::triggered, this, &MultiFrm::allOutputsOffClicked);
}

void MultiFrm::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildToolbar();
    outer->addWidget(toolbar_);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(6, 3, 6, 3);
    strip->addWidget(named(new QLabel(QStringLiteral("Sample:"), this), QStringLiteral("LabSample")));
    samplePeriodBox_ = named(new QComboBox(this), QStringLiteral("CmbSample"));
    samplePeriodBox_->addItems(SamplePeriodEntries());
    strip->addWidget(samplePeriodBox_);
    buildPassControl(strip);
    strip->addSpacing(12);
    const QString captions[2] = {QStringLiteral("SetV:"), QStringLiteral("SetC:")};
    for (int i = 0; i < 2; ++i) {
        strip->addWidget(named(new QLabel(captions[i], this), QStringLiteral("LabSetVC(%1)").arg(i)));
        setpointBoxes_[size_t(i)] = named(new QLineEdit(this), QStringLiteral("TextSetVC(%1)").arg(i));
        setpointBoxes_[size_t(i)]->setFixedWidth(70);
        setpointBoxes_[size_t(i)]->setMouseTracking(true);
        setpointBoxes_[size_t(i)]->installEventFilter(this);
        strip->addWidget(setpointBoxes_[size_t(i)]);
    }
    strip->addSpacing(12);
    groupLogBox_ = named(new QComboBox(this), QStringLiteral("CmbTable"));
    groupLogBox_->setMinimumContentsLength(14);
    groupLogBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    strip->addWidget(groupLogBox_);
    connect(groupLogBox_, &QComboBox::activated, this, &MultiFrm::groupLogChosen);
    strip->addStretch(1);
    outer->addLayout(strip);
    // The scales on a row of their own, so the console fits a narrow window.
    auto* scales = new QHBoxLayout;
    scales->setContentsMargins(6, 0, 6, 3);
    buildScaleStrip(scales);
    scales->addStretch(1);
    outer->addLayout(scales);
    connect(samplePeriodBox_, &QComboBox::activated, this, &MultiFrm::samplePeriodChosen);

    viewArea_ = named(new QWidget(this), QStringLiteral("Picture1"));
    viewArea_->setAutoFillBackground(true);
    QPalette dark = viewArea_->palette();
    dark.setColor(QPalette::Window, QColor(32, 32, 32));
    viewArea_->setPalette(dark);
    viewArea_->installEventFilter(this);
    outer->addWidget(viewArea_, 1);
    thumbnailArea_ = named(new QWidget(viewArea_), QStringLiteral("PBM"));
    thumbnailScroll_ = named(new QScrollBar(Qt::Vertical, viewArea_), QStringLiteral("VS1"));
    thumbnailScroll_->hide();
    connect(thumbnailScroll_, &QScrollBar::valueChanged, this, [this](int value) { thumbnailArea_->move(thumbnailArea_->x(), -value); });
    for (int i = 0; i < MaxSupplies; ++i) {
        auto* t = new SupplyThumbnail(i, thumbnailArea_);
        t->hide();
        connect(t, &SupplyThumbnail::clicked, this, &MultiFrm::selectSupply);
        connect(t, &SupplyThumbnail::doubleClicked, this, [this](int) { showSingleView(); });
        thumbnails_[size_t(i)] = t;
    }
    largeChartPanel_ = named(new QWidget(viewArea_), QStringLiteral("PBS"));
    largeChartPanel_->hide();
    largeChart_ = named(new LogPicture(largeChartPanel_), QStringLiteral("TPS"));
    largeChart_->setGrid(true);
    connect(largeChart_, &LogPicture::doubleClicked, this, &MultiFrm::showMultiView);
    largeChartPanel_->installEventFilter(this);
    buildLargeChart();
    connectPanel_ = new ConnectPanel(store_.multiPs(), viewArea_);
    connect(connectPanel_, &ConnectPanel::storeFailed, this, &MultiFrm::reportStoreFailure);
    QPalette plain = connectPanel_->palette();
    plain.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    connectPanel_->setPalette(plain);
    connectPanel_->hide();
    connect(connectPanel_, &ConnectPanel::closeClicked, this, &MultiFrm::closeConnectSetup);
    thumbnailSetupPanel_ = new ThumbnailSetupPanel(viewArea_);
    thumbnailSetupPanel_->setPalette(plain);
    thumbnailSetupPanel_->hide();
    connect(thumbnailSetupPanel_, &ThumbnailSetupPanel::accepted, this, &MultiFrm::applyThumbnailSetup);
    connect(thumbnailSetupPanel_, &ThumbnailSetupPanel::cancelled, this, &MultiFrm::closeThumbnailSetup);
    connect(connectPanel_, &ConnectPanel::addressEdited, this, [this](QString id, QString ip, quint16 port) {
        // The next exchange reaches the supply at its new address.
        if (const std::optional<int> i = SlotIndexForId(id)) {
            session_->setSlotAddress(*i, ip, port);
        }
    });

    statusBar_ = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    const int stretch[11] = {0, 1, 2, 3, 1, 1, 1, 0, 1, 1, 1};
    for (int i = 1; i <= 10; ++i) {
        statusPanels_[size_t(i)] = named(new ElidedLabel(statusBar_), QStringLiteral("StatusBar1Panel(%1)").arg(i));
        statusPanels_[size_t(i)]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar_->addWidget(statusPanels_[size_t(i)], stretch[i]);
    }
    outer->addWidget(statusBar_);
}

void MultiFrm::setStatus(int index, const QString& text)
{
    if (index >= 1 && index <= 10)
        statusPanels_[size_t(index)]->setText(text);
}

void MultiFrm::writeCountPanels()
{
    setStatus(8, QStringLiteral("Connect:") + QString::number(session_->connectCount()) + QLatin1Char(' '));
    setStatus(9, QStringLiteral("Visible:") + QString::number(groupLogs_->shownVisibleCount()) + QLatin1Char(' '));
}

// ---------------------------------------------------------------- tasks

void MultiFrm::launch(QCoro::Task<void>&& task)
{
    tasks_.launch(std::move(task));
}

bool MultiFrm::isBusy() const
{
    return tasks_.busy();
}

void MultiFrm::finishIfIdle()
{
    tasks_.finishIfIdle();
}

void MultiFrm::closeEvent(QCloseEvent* event)
{
    tasks_.closeRequested(event, [this] { requestUnload(); });
}

// ---------------------------------------------------------------- loading

void MultiFrm::startLoad()
{
    launch(loadConsole());
}

QCoro::Task<void> MultiFrm::loadConsole()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    session->TimerGETD().stop();
    session->TimerGETD().setSingleShot(true);
    shared_.MultiFrmOpen = true;
    if (shared_.events)
        shared_.events->reportEvent(QString(), QStringLiteral("console_open"), QStringLiteral("console=multi"));
    if (session->samplePeriod() == 0) {
        samplePeriodBox_->setCurrentIndex(DefaultSamplePeriodEntry);
        samplePeriodChosen();
    }
    readPassMode();
    const QString view = ReadSettingOrAdd(store_.sys(), QLatin1String(SettingKey::ShowTandL), QStringLiteral("1"));
    viewMode_ = ViewModeSetting(view);
    QAction* const viewActions[3] = {digitsViewAction_, logViewAction_, digitsAndLogViewAction_};
    viewActions[viewMode_]->setChecked(true);
    layoutThumbnails();
    sizeWindowForRoster();

    listGroupLogs();
    // The local port is a setting (Port Setup), read at every open; without
    // its row the session keeps the port it has (4001 unless told).
    if (const std::optional<QString> stored = ReadSetting(store_.sys(), QLatin1String(SettingKey::MultiLocalPort)))
        if (const std::optional<quint16> port = PortSetting(*stored))
            session->setLocalPort(*port);
    if (!session->openSocket()) {
        co_await Prompter::current().notice(
            this, QStringLiteral("The multi-supply console cannot open local UDP port %1: another program is "
                                 "using it. The console closes; free the port, or choose another local port in "
                                 "Port Setup, and open it again.")
                      .arg(session->localPort()));
        if (self)
            requestUnload();
        co_return;
    }
    co_await session->LoadRoster();
    if (!self || unloading_)
        co_return;
    selectSamplePeriod(session->samplePeriod());
    selected_ = 0;
    selectSupply(0);
    writeCountPanels();
    for (int i = 0; i < MaxSupplies; ++i)
        thumbnails_[size_t(i)]->writeScaleLabels(slot(i));
    layoutThumbnails();
    arrangeThumbnails();
    loaded_ = true;
    emit loaded();
    // The first pass at once; it arms the timer for the next.
    session->launch(session->PollSupplies());
}

void MultiFrm::sizeWindowForRoster()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !sub->mdiArea())
        return;
    const QSize area = sub->mdiArea()->viewport()->size();
    const QSize border = sub->size() - size();
    const std::optional<QString> stored = ReadSetting(store_.sys(), QLatin1String(SettingKey::MultiWindowSize));
    if (const QSize remembered = stored ? WindowSizeSetting(*stored) : QSize(); remembered.isValid()) {
        sub->resize(remembered.boundedTo(area));
        return;
    }
    layout()->activate();
    const QSize strips = size() - viewArea_->size();
    int visible = 0;
    std::array<bool, MaxSupplies> seen{};
    for (const Record& row : store_.multiPs().rows()) {
        const std::optional<int> index = SlotIndexForId(row.text(QStringLiteral("ID")));
        if (index && !seen[size_t(*index)] && row.boolean(QStringLiteral("Visible")))
            ++visible;
        if (index)
            seen[size_t(*index)] = true;
    }
    const double mm = PixelsPerMm(this);
    const QSize room = area - border - strips;
    const QSizeF view = RosterViewSize(QSizeF(thumbnails_[0]->width() / mm, thumbnails_[0]->height() / mm), visible,
                                       QSizeF(room.width() / mm, room.height() / mm));
    const QSize wanted = QSize(int(std::ceil(view.width() * mm)), int(std::ceil(view.height() * mm))) + strips + border;
    sub->resize(wanted.expandedTo(sub->minimumSizeHint()).boundedTo(area));
}

void MultiFrm::rememberWindowSize()
{
    const auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub->isMaximized() || sub->isMinimized())
        return;
    const QString text = WindowSizeText(sub->size());
    const std::optional<QString> stored = ReadSetting(store_.sys(), QLatin1String(SettingKey::MultiWindowSize));
    if (stored && *stored == text)
        return;
    if (const StoreResult r = WriteSetting(store_.sys(), QLatin1String(SettingKey::MultiWindowSize), text); !r)
        emit storeWriteFailed(QStringLiteral("The window size could not be stored: ") + r.error);
}

// ---------------------------------------------------------------- shut-down

void MultiFrm::requestUnload()
{
    if (unloading_)
        return;
    unloading_ = true;
    groupLogs_->stop();
    if (groupDialog_)
        groupDialog_->reject();
    session_->beginUnloading();
    launch(unloadConsole());
}

QCoro::Task<void> MultiFrm::unloadConsole()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    const std::optional<QString> stored = ReadSetting(store_.sys(), QLatin1String(SettingKey::ShowTandL));
    if (stored && *stored != QString::number(viewMode_))
        if (const StoreResult r = WriteSetting(store_.sys(), QLatin1String(SettingKey::ShowTandL), QString::number(viewMode_));
            !r)
            emit storeWriteFailed(QStringLiteral("The view choice could not be stored: ") + r.error);
    rememberWindowSize();
    co_await session->SayGoodbye();
    if (!self)
        co_return;
    shared_.MultiFrmOpen = false;
    if (shared_.events)
        shared_.events->reportEvent(QString(), QStringLiteral("console_close"), QStringLiteral("console=multi"));
    tasks_.markUnloaded();
    emit unloaded();
    finishIfIdle();
}

// ---------------------------------------------------------------- selection and panels

void MultiFrm::selectSupply(int index)
{
    if (index < 0 || index >= MaxSupplies)
        return;
    thumbnails_[size_t(selected_)]->setSelected(false);
    thumbnails_[size_t(index)]->setSelected(true);
    selected_ = qint16(index);
    const SupplySlot& s = slot(index);
    setStatus(1, QStringLiteral("ID:") + s.ID);
    setStatus(2, QStringLiteral("Location:") + s.Location);
    setStatus(3, QStringLiteral("Description:") + s.Description);
    setStatus(4, QStringLiteral("MaxV:") + ShortestText(s.RatedV));
    setStatus(5, QStringLiteral("MaxC:") + ShortestText(s.RatedC));
    setStatus(6, QStringLiteral("VUL:") + QString::number(s.VulValue));
    // The scale boxes always show the selected supply's scales.
    showScales();
    if (singleView_)
        refreshPanels();
}

void MultiFrm::samplePeriodChosen()
{
    session_->setSamplePeriod(SamplePeriodFromText(samplePeriodBox_->currentText()));
    refreshPanels();
}

void MultiFrm::refreshPanels()
{
    if (closing_ && closing_->isSet())
        return;
    const int period = std::max(groupLogs_->shownPeriod(), 1);
    if (singleView_) {
        const int i = selected_;
        largeChart_->setSlot(&slot(i), period, i, false);
        return;
    }
    for (int i = 0; i < MaxSupplies; ++i) {
        const SupplySlot& s = slot(i);
        if (!s.Visible)
            continue;
        showDigits(i);
        if (viewMode_ != 0)
            thumbnails_[size_t(i)]->logPicture()->setSlot(&s, period, i, viewMode_ == 1);
    }
}

void MultiFrm::showDigits(int i)
{
    const SupplySlot& s = slot(i);
    SupplyThumbnail* t = thumbnails_[size_t(i)];
    if (viewMode_ != 1)
        t->digitPanel()->setText(DigitPanelText(s.ID, s.Samples[0]));
    // A loaded log has no polls to judge.
    const bool live = showing() == Showing::Live;
    t->setHealth(live ? int(HealthOf(s)) : int(SlotHealth::Answering),
                 live && s.Polls > 0 ? SlotHealthText(s) : QString());
}

void MultiFrm::layoutThumbnails()
{
    for (SupplyThumbnail* t : thumbnails_)
        t->layoutFor(ThumbnailView(viewMode_), thumbnailWidthMm_, thumbnailHeightMm_);
    refreshPanels();
}

void MultiFrm::arrangeThumbnails()
{
    const double mm = PixelsPerMm(this);
    std::array<bool, MaxSupplies> visible{};
    for (int i = 0; i < MaxSupplies; ++i)
        visible[size_t(i)] = slot(i).Visible;
    const QSizeF view(viewArea_->width() / mm, viewArea_->height() / mm);
    const QSizeF frame(thumbnails_[0]->width() / mm, thumbnails_[0]->height() / mm);
    const ThumbnailArrangement a = ::ArrangeThumbnails(view, frame, visible, previousRows_);
    previousRows_ = a.rows;
    thumbnailArea_->setGeometry(int(a.panelPos.x() * mm), int(a.panelPos.y() * mm), int(a.panel.width() * mm) + 1,
                     int(a.panel.height() * mm) + 1);
    if (a.scrollMax > 0) {
        thumbnailScroll_->setRange(0, int(a.scrollMax * mm) + 1);
        thumbnailScroll_->setPageStep(viewArea_->height());
        thumbnailScroll_->setGeometry(viewArea_->width() - thumbnailScroll_->sizeHint().width(), 0, thumbnailScroll_->sizeHint().width(), viewArea_->height());
        thumbnailScroll_->setVisible(!singleView_ && !connectPanel_->isVisible() && !thumbnailSetupPanel_->isVisible());
        thumbnailArea_->move(thumbnailArea_->x(), -thumbnailScroll_->value());
    } else {
        thumbnailScroll_->setValue(0);
        thumbnailScroll_->hide();
    }
    for (int i = 0; i < MaxSupplies; ++i) {
        SupplyThumbnail* t = thumbnails_[size_t(i)];
        if (visible[size_t(i)]) {
            t->move(int(a.framePos[size_t(i)].x() * mm), int(a.framePos[size_t(i)].y() * mm));
            t->show();
        } else {
            t->hide();
        }
    }
    thumbnailArea_->setVisible(!singleView_ && !connectPanel_->isVisible() && !thumbnailSetupPanel_->isVisible());
}

void MultiFrm::arrangeView()
{
    const bool setup = connectPanel_->isVisible() || thumbnailSetupPanel_->isVisible();
    largeChartPanel_->setVisible(singleView_ && !setup);
    largeChartPanel_->setGeometry(viewArea_->rect());
    layoutLargeChart();
    if (singleView_)
        showScales();
    if (connectPanel_->isVisible())
        connectPanel_->setGeometry(viewArea_->rect());
    arrangeThumbnails();
}

void MultiFrm::setViewMode(int mode)
{
    viewMode_ = qint16(mode);
    QAction* const viewActions[3] = {digitsViewAction_, logViewAction_, digitsAndLogViewAction_};
    viewActions[mode]->setChecked(true);
    layoutThumbnails();
    arrangeThumbnails();
}

void MultiFrm::showDigitsView()
{
    setViewMode(int(ThumbnailView::Digits));
}

void MultiFrm::showLogView()
{
    setViewMode(int(ThumbnailView::Log));
}

void MultiFrm::showDigitsAndLogView()
{
    setViewMode(int(ThumbnailView::DigitsAndLog));
}

void MultiFrm::hideViewsForSetup()
{
    thumbnailArea_->hide();
    thumbnailScroll_->hide();
    largeChartPanel_->hide();
}

void MultiFrm::toggleConnectSetup()
{
    if (!connectSetupAction_->isChecked()) {
        closeConnectSetup();
        return;
    }
    if (thumbnailSetupPanel_->isVisible())
        closeThumbnailSetup();
    hideViewsForSetup();
    connectPanel_->setGeometry(viewArea_->rect());
    connectPanel_->show();
    connectPanel_->raise();
    connectPanel_->FillConnectGrid();
    connectPanel_->LayoutConnectPanel();
}

void MultiFrm::toggleThumbnailSetup()
{
    if (!thumbnailSetupAction_->isChecked()) {
        closeThumbnailSetup();
        return;
    }
    if (connectPanel_->isVisible())
        closeConnectSetup();
    hideViewsForSetup();
    const double mm = PixelsPerMm(this);
    thumbnailSetupPanel_->setGeometry(viewArea_->rect());
    const std::optional<QString> scale = ReadSetting(store_.sys(), QLatin1String(SettingKey::Scale43));
    thumbnailSetupPanel_->open(QSizeF(viewArea_->width() / mm, viewArea_->height() / mm), int(thumbnailWidthMm_),
                               int(thumbnailHeightMm_), scale && *scale == QLatin1String("Y"));
    thumbnailSetupPanel_->show();
    thumbnailSetupPanel_->raise();
}

void MultiFrm::showSingleView()
{
    singleView_ = true;
    singleViewAction_->setChecked(true);
    arrangeView();
    refreshPanels();
}

void MultiFrm::showMultiView()
{
    singleView_ = false;
    multiViewAction_->setChecked(true);
    arrangeView();
    refreshPanels();
}

void MultiFrm::applyThumbnailSetup(int widthMm, int heightMm, bool scale43)
{
    RecordSet& sys = store_.sys();
    const std::pair<const char*, int> sizes[2] = {{SettingKey::ThumbnailW, widthMm}, {SettingKey::ThumbnailH, heightMm}};
    for (const auto& [key, value] : sizes) {
        const std::optional<QString> stored = ReadSetting(sys, QLatin1String(key));
        if (!stored || ThumbnailSizeSetting(*stored) != float(value))
            if (const StoreResult r = WriteSetting(sys, QLatin1String(key), QString::number(value)); !r) {
                // The thumbnails keep the size the store holds.
                reportStoreFailure(QStringLiteral("The thumbnail size"), r.error);
                closeThumbnailSetup();
                return;
            }
    }
    if (const StoreResult r = WriteSetting(sys, QLatin1String(SettingKey::Scale43),
                                           scale43 ? QStringLiteral("Y") : QStringLiteral("N"));
        !r)
        reportStoreFailure(QStringLiteral("The \"Scale 4:3\" choice"), r.error);
    thumbnailWidthMm_ = float(widthMm);
    thumbnailHeightMm_ = float(heightMm);
    layoutThumbnails();
    closeThumbnailSetup();
}

void MultiFrm::closeThumbnailSetup()
{
    thumbnailSetupPanel_->hide();
    thumbnailSetupAction_->setChecked(false);
    arrangeView();
    refreshPanels();
}

void MultiFrm::closeConnectSetup()
{
    if (!connectPanel_->isVisible())
        return;
    connectPanel_->hide();
    connectSetupAction_->setChecked(false);
    connectPanel_->storeFlags();
    launch(applyConnectSetup());
}

QCoro::Task<void> MultiFrm::applyConnectSetup()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    if (showing() != Showing::Live) {
        // The roster's flags belong to live polling: a stored log or file on
        // screen gives way to it, as "(Close Table)" does, rather than
        // looking live while nothing is polled.
        co_await backToLive();
        co_return;
    }
    const int firstVisible = co_await session->ApplyRosterFlags();
    if (!self)
        co_return;
    if (firstVisible >= 0)
        selectSupply(firstVisible);
    writeCountPanels();
    setStatus(10, QStringLiteral("View:Now "));
    arrangeView();
    refreshPanels();
}

// ---------------------------------------------------------------- store failures

void MultiFrm::reportStoreFailure(const QString& what, const QString& reason)
{
    const QString text = what + QStringLiteral(" could not be stored: ") + reason;
    if (unloading_) {
        emit storeWriteFailed(text);
        return;
    }
    if (!storeFailures_.contains(text))
        storeFailures_.append(text);
    if (!storeNoticeUp_)
        launch(showStoreFailures());
}

QCoro::Task<void> MultiFrm::showStoreFailures()
{
    QPointer<MultiFrm> self(this);
    storeNoticeUp_ = true;
    while (self && !storeFailures_.isEmpty()) {
        const QString text = storeFailures_.join(QLatin1Char('\n'));
        storeFailures_.clear();
        co_await Prompter::current().notice(this, text);
    }
    if (self)
        storeNoticeUp_ = false;
}

// ---------------------------------------------------------------- setpoints

void MultiFrm::setpointFocused(int index)
{
    QLineEdit* box = setpointBoxes_[size_t(index)];
    if (!box->text().isEmpty())
        box->selectAll();
}

void MultiFrm::setpointHovered(int index)
{
    setpointBoxes_[size_t(index)]->setToolTip(SetpointToolTip(index, selected_));
}

void MultiFrm::applySetpointColour(int index, int colour)
{
    QLineEdit* box = setpointBoxes_[size_t(index)];
    QPalette pal = box->palette();
    const QColor c = colour == int(SetpointColour::InRange) ? kInRange
                     : colour == int(SetpointColour::Neutral) ? QColor(Qt::black)
                                                              : QApplication::palette().color(QPalette::Text);
    pal.setColor(QPalette::Text, c);
    box->setPalette(pal);
}

void MultiFrm::setpointTyped(int)
{
    const SupplySlot& s = slot(selected_);
    const SetpointColour c = SetpointTypingColour(setpointBoxes_[0]->text(), setpointBoxes_[1]->text(), s.VulValue, s.RatedC);
    applySetpointColour(0, int(c));
    applySetpointColour(1, int(c));
}

QCoro::Task<void> MultiFrm::setpointEntered(int index)
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    const int selected = selected_;
    // A bench program holding the slot owns its setpoints.
    if (const SlotSupply& held = session->supply(selected); held.held()) {
        ++promptsOpen_;
        co_await Prompter::current().notice(this, SlotSupplyName(selected) + QStringLiteral(": ") + held.heldReason());
        if (self)
            --promptsOpen_;
        co_return;
    }
    const SetpointOutcome out = SetpointEnter(index, setpointBoxes_[size_t(index)]->text(), slot(selected).RatedC);
    co_await showSetpointOutcome(index, out);
    if (self && out.accepted)
        session->launch(session->SendSetpoint(selected, out.command, out.parameter));
}

QCoro::Task<void> MultiFrm::setpointLeft(int index)
{
    const SupplySlot& s = slot(selected_);
    co_await showSetpointOutcome(index, SetpointLeave(index, setpointBoxes_[size_t(index)]->text(), s.VulValue, s.RatedC));
}

QCoro::Task<void> MultiFrm::showSetpointOutcome(int index, SetpointOutcome out)
{
    QPointer<MultiFrm> self(this);
    if (!out.message.isEmpty()) {
        ++promptsOpen_;
        co_await Prompter::current().notice(this, out.message);
        if (!self)
            co_return;
        --promptsOpen_;
    }
    QLineEdit* box = setpointBoxes_[size_t(index)];
    box->setText(out.boxText);
    if (out.changeColour)
        applySetpointColour(index, int(out.colour));
    else
        box->selectAll();
}

// ---------------------------------------------------------------- all outputs off

void MultiFrm::allOutputsOffClicked()
{
    launch(allOutputsOff());
}

QCoro::Task<void> MultiFrm::allOutputsOff()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    const Prompter::Answer answer = co_await Prompter::current().question(
        this, QStringLiteral("Switch the output off on every connected supply?"));
    if (!self || answer != Prompter::Answer::Yes || unloading_)
        co_return;
    const QStringList failed = co_await session->AllOutputsOff(QStringLiteral("all outputs off"));
    if (!self || session->closing())
        co_return;
    const QString text = failed.isEmpty()
                             ? QStringLiteral("Every connected supply answered: its output is off.")
                             : QStringLiteral("No answer \"OK\" from the supplies with ID: ") +
                                   failed.join(QStringLiteral(", ")) + QLatin1Char('.');
    co_await Prompter::current().notice(this, text);
}

// ---------------------------------------------------------------- events

bool MultiFrm::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the large chart's panel, a double click on one of its
    // labels: back to all thumbnails.
    if (watched == largeChartPanel_ && event->type() == QEvent::MouseButtonPress)
        showMultiView();
    if (event->type() == QEvent::MouseButtonDblClick && watched->parent() == largeChartPanel_ && qobject_cast<QLabel*>(watched))
        showMultiView();
    if (watched == viewArea_ && event->type() == QEvent::Resize) {
        arrangeView();
        if (connectPanel_->isVisible())
            connectPanel_->setGeometry(viewArea_->rect());
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != setpointBoxes_[size_t(i)])
            continue;
        switch (event->type()) {
        case QEvent::FocusIn: setpointFocused(i); break;
        case QEvent::MouseMove:
        case QEvent::Enter: setpointHovered(i); break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                launch(setpointEntered(i));
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: setpointTyped(i); break;
        case QEvent::FocusOut: {
            // Only a move to another control of the console validates; a
            // message box or another window taking the focus does not.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (promptsOpen_ == 0 && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason &&
                !unloading_)
                launch(setpointLeft(i));
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
