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

#include "ui/prompter.h"
#include "common/bench_events.h"
#include "common/number_format.h"
#include "link/closing_signal.h"
#include "multi/connect_panel.h"
#include "multi/digit_panel.h"
#include "multi/session/poll_schedule.h"
#include "multi/session/setpoint_entry.h"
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
    int position;
    const char* text;
    const char* tip;
};

// Tool tips are the operator's names for the buttons.
const ButtonSpec kButtons[] = {
    {2, "Digital", "Show Digital"},
    {3, "Log", "Show Log"},
    {4, "Digital+Log", "Show Digital and Log"},
    {6, "Single", "Single Alleyway Display"},
    {7, "Multi", "Multi Alleyway Display"},
    {9, "Connect", "Multi Power Suppply Connect Setup"},
    {10, "Thumbnails", "Log Thumbnails Setup"},
    {12, "Save", "Save Log"},
    {13, "Delete", "Delete Log"},
    {14, "Export", "Export to a file Log of xls type"},
    {15, "Open", "Open file Log of xls type"},
    {16, "Close", "Colse file Log of xls type"},
    {17, "Print", "Print Log"},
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
    ThumbnailWidth = store.startup().ThumbnailWidth;
    ThumbnailHeight = store.startup().ThumbnailHeight;
    buildUi();

    MultiSession* s = session_.get();
    connect(s, &MultiSession::slotPolled, this, [this](int i) {
        if (TS[size_t(i)]->isVisible())
            showDigits(i);
    });
    connect(s, &MultiSession::passDone, this, [this] {
        RefreshPanels();
        emit passShown();
    });
    // A setpoint sent to the selected supply from elsewhere (the remote
    // interfaces) shows in its box as Enter would have left it.
    connect(s, &MultiSession::setpointSent, this, [this](int slot, int index, float value) {
        if (slot != session_->SelectedSupply || index < 0 || index > 1)
            return;
        const QString text = FormatNumber(value, index == 0 ? QStringLiteral("0.0V") : QStringLiteral("0.00A"));
        if (TextSetVC[size_t(index)]->text() != text)
            TextSetVC[size_t(index)]->setText(text);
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
    Toolbar1 = named(new QToolBar(this), QStringLiteral("Toolbar1"));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* views = new QActionGroup(this);
    auto* alleys = new QActionGroup(this);
    int next = 1;
    for (const ButtonSpec& b : kButtons) {
        for (; next < b.position; ++next)
            Toolbar1->addSeparator();
        QAction* a = Toolbar1->addAction(QString::fromLatin1(b.text));
        a->setObjectName(QStringLiteral("Toolbar1Button(%1)").arg(b.position));
        a->setToolTip(QString::fromLatin1(b.tip));
        button[size_t(b.position)] = a;
        const int position = b.position;
        connect(a, &QAction::triggered, this, [this, position] { Toolbar1_Click(position); });
        next = b.position + 1;
    }
    for (int p : {2, 3, 4}) {
        button[size_t(p)]->setCheckable(true);
        views->addAction(button[size_t(p)]);
    }
    for (int p : {6, 7}) {
        button[size_t(p)]->setCheckable(true);
        alleys->addAction(button[size_t(p)]);
    }
    button[7]->setChecked(true);
    button[9]->setCheckable(true);
    button[10]->setCheckable(true);
    Toolbar1->addSeparator();
    AllOutputsOffAction = Toolbar1->addAction(QStringLiteral("All outputs off"));
    AllOutputsOffAction->setObjectName(QStringLiteral("AllOutputsOff"));
    AllOutputsOffAction->setToolTip(QStringLiteral("Switch the output off on every connected supply"));
    connect(AllOutputsOffAction, &QAction::triggered, this, &MultiFrm::AllOutputsOff_Click);
}

void MultiFrm::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildToolbar();
    outer->addWidget(Toolbar1);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(6, 3, 6, 3);
    strip->addWidget(named(new QLabel(QStringLiteral("Sample:"), this), QStringLiteral("LabSample")));
    CmbSample = named(new QComboBox(this), QStringLiteral("CmbSample"));
    CmbSample->addItems(SamplePeriodEntries());
    strip->addWidget(CmbSample);
    buildPassControl(strip);
    strip->addSpacing(12);
    const QString captions[2] = {QStringLiteral("SetV:"), QStringLiteral("SetC:")};
    for (int i = 0; i < 2; ++i) {
        strip->addWidget(named(new QLabel(captions[i], this), QStringLiteral("LabSetVC(%1)").arg(i)));
        TextSetVC[size_t(i)] = named(new QLineEdit(this), QStringLiteral("TextSetVC(%1)").arg(i));
        TextSetVC[size_t(i)]->setFixedWidth(70);
        TextSetVC[size_t(i)]->setMouseTracking(true);
        TextSetVC[size_t(i)]->installEventFilter(this);
        strip->addWidget(TextSetVC[size_t(i)]);
    }
    strip->addSpacing(12);
    CmbTable = named(new QComboBox(this), QStringLiteral("CmbTable"));
    CmbTable->setMinimumContentsLength(14);
    CmbTable->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    strip->addWidget(CmbTable);
    connect(CmbTable, &QComboBox::activated, this, &MultiFrm::CmbTable_Click);
    TimerOI.setInterval(100);
    connect(&TimerOI, &QTimer::timeout, this, &MultiFrm::TimerOI_Timer);
    strip->addStretch(1);
    outer->addLayout(strip);
    // The scales on a row of their own, so the console fits a narrow window.
    auto* scales = new QHBoxLayout;
    scales->setContentsMargins(6, 0, 6, 3);
    buildScaleStrip(scales);
    scales->addStretch(1);
    outer->addLayout(scales);
    connect(CmbSample, &QComboBox::activated, this, &MultiFrm::CmbSample_Click);

    Picture1 = named(new QWidget(this), QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette dark = Picture1->palette();
    dark.setColor(QPalette::Window, QColor(32, 32, 32));
    Picture1->setPalette(dark);
    Picture1->installEventFilter(this);
    outer->addWidget(Picture1, 1);
    PBM = named(new QWidget(Picture1), QStringLiteral("PBM"));
    VS1 = named(new QScrollBar(Qt::Vertical, Picture1), QStringLiteral("VS1"));
    VS1->hide();
    connect(VS1, &QScrollBar::valueChanged, this, [this](int value) { PBM->move(PBM->x(), -value); });
    for (int i = 0; i < MaxSupplies; ++i) {
        auto* t = new SupplyThumbnail(i, PBM);
        t->hide();
        connect(t, &SupplyThumbnail::clicked, this, &MultiFrm::SelectSupply);
        connect(t, &SupplyThumbnail::doubleClicked, this, [this](int) { ShowSingleView(); });
        TS[size_t(i)] = t;
    }
    PBS = named(new QWidget(Picture1), QStringLiteral("PBS"));
    PBS->hide();
    TPS = named(new LogPicture(PBS), QStringLiteral("TPS"));
    TPS->grid = true;
    connect(TPS, &LogPicture::doubleClicked, this, &MultiFrm::ShowMultiView);
    PBS->installEventFilter(this);
    buildLargeChart();
    PBC = new ConnectPanel(store_.multiPs(), Picture1);
    connect(PBC, &ConnectPanel::storeFailed, this, &MultiFrm::reportStoreFailure);
    QPalette plain = PBC->palette();
    plain.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    PBC->setPalette(plain);
    PBC->hide();
    connect(PBC, &ConnectPanel::closeClicked, this, &MultiFrm::CmdOKConnect_Click);
    PBT = new ThumbnailSetupPanel(Picture1);
    PBT->setPalette(plain);
    PBT->hide();
    connect(PBT, &ThumbnailSetupPanel::accepted, this, &MultiFrm::CmdOK_Click);
    connect(PBT, &ThumbnailSetupPanel::cancelled, this, &MultiFrm::CmdCancel_Click);
    connect(PBC, &ConnectPanel::addressEdited, this, [this](QString id, QString ip, qint16 port) {
        // The next exchange reaches the supply at its new address.
        if (const std::optional<int> i = SlotIndexForId(id)) {
            session_->SupplySlots[size_t(*i)].Remote_IP = ip;
            session_->SupplySlots[size_t(*i)].Remote_Port = port;
        }
    });

    StatusBar1 = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int stretch[11] = {0, 1, 2, 3, 1, 1, 1, 0, 1, 1, 1};
    for (int i = 1; i <= 10; ++i) {
        panel[size_t(i)] = named(new QLabel(StatusBar1), QStringLiteral("StatusBar1Panel(%1)").arg(i));
        panel[size_t(i)]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar1->addWidget(panel[size_t(i)], stretch[i]);
    }
    outer->addWidget(StatusBar1);
}

void MultiFrm::setPanel(int index, const QString& text)
{
    if (index >= 1 && index <= 10)
        panel[size_t(index)]->setText(text);
}

void MultiFrm::writeCountPanels()
{
    setPanel(8, QStringLiteral("Connect:") + QString::number(session_->ConnectCount) + QLatin1Char(' '));
    setPanel(9, QStringLiteral("Visible:") + QString::number(session_->VisibleCount) + QLatin1Char(' '));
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
    launch(Form_Load());
}

QCoro::Task<void> MultiFrm::Form_Load()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    session->TimerGETD().stop();
    session->TimerGETD().setSingleShot(true);
    shared_.MultiFrmOpen = true;
    if (shared_.events)
        shared_.events->reportEvent(QString(), QStringLiteral("console_open"), QStringLiteral("console=multi"));
    if (session->SamplePeriod == 0) {
        CmbSample->setCurrentIndex(DefaultSamplePeriodEntry);
        CmbSample_Click();
    }
    readPassMode();
    const QString view = ReadSettingOrAdd(store_.sys(), QLatin1String(SettingKey::ShowTandL), QStringLiteral("1"));
    ViewMode = ViewModeSetting(view);
    button[size_t(2 + ViewMode)]->setChecked(true);
    LayoutThumbnails();
    sizeWindowForRoster();

    ListGroupLogs();
    if (!session->openSocket()) {
        co_await Prompter::current().notice(
            this, QStringLiteral("The multi-supply console cannot open local UDP port %1: another program is "
                                 "using it. The console closes; free the port and open it again.")
                      .arg(session->LocalPort));
        if (self)
            requestUnload();
        co_return;
    }
    co_await session->LoadRoster();
    if (!self || unloading_)
        co_return;
    selectSamplePeriod(session->SamplePeriod);
    session->SelectedSupply = 0;
    SelectSupply(0);
    writeCountPanels();
    for (int i = 0; i < MaxSupplies; ++i)
        TS[size_t(i)]->writeScaleLabels(slot(i));
    LayoutThumbnails();
    ArrangeThumbnails();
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
    const QSize strips = size() - Picture1->size();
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
    const QSizeF view = RosterViewSize(QSizeF(TS[0]->width() / mm, TS[0]->height() / mm), visible,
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
    TimerOI.stop();
    if (groupDialog_)
        groupDialog_->reject();
    session_->Unloading = true;
    session_->TimerGETD().stop();
    launch(Form_Unload());
}

QCoro::Task<void> MultiFrm::Form_Unload()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    const std::optional<QString> stored = ReadSetting(store_.sys(), QLatin1String(SettingKey::ShowTandL));
    if (stored && *stored != QString::number(ViewMode))
        if (const StoreResult r = WriteSetting(store_.sys(), QLatin1String(SettingKey::ShowTandL), QString::number(ViewMode));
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

void MultiFrm::SelectSupply(int index)
{
    if (index < 0 || index >= MaxSupplies)
        return;
    TS[size_t(session_->SelectedSupply)]->setSelected(false);
    TS[size_t(index)]->setSelected(true);
    session_->SelectedSupply = qint16(index);
    const SupplySlot& s = slot(index);
    setPanel(1, QStringLiteral("ID:") + s.ID);
    setPanel(2, QStringLiteral("Location:") + s.Location);
    setPanel(3, QStringLiteral("Description:") + s.Description);
    setPanel(4, QStringLiteral("MaxV:") + ShortestText(s.RatedV));
    setPanel(5, QStringLiteral("MaxC:") + ShortestText(s.RatedC));
    setPanel(6, QStringLiteral("VUL:") + QString::number(s.VulValue));
    // The scale boxes always show the selected supply's scales.
    showScales();
    if (singleView_)
        RefreshPanels();
}

void MultiFrm::CmbSample_Click()
{
    session_->setSamplePeriod(SamplePeriodFromText(CmbSample->currentText()));
    RefreshPanels();
}

void MultiFrm::RefreshPanels()
{
    if (closing_ && closing_->isSet())
        return;
    const int period = std::max(session_->SamplePeriod, 1);
    if (singleView_) {
        const int i = session_->SelectedSupply;
        TPS->setSlot(&slot(i), period, i, false);
        return;
    }
    for (int i = 0; i < MaxSupplies; ++i) {
        const SupplySlot& s = slot(i);
        if (!s.Visible)
            continue;
        showDigits(i);
        if (ViewMode != 0)
            TS[size_t(i)]->TP->setSlot(&s, period, i, ViewMode == 1);
    }
}

void MultiFrm::showDigits(int i)
{
    const SupplySlot& s = slot(i);
    SupplyThumbnail* t = TS[size_t(i)];
    if (ViewMode != 1)
        t->TD->setText(DigitPanelText(s.ID, s.Samples[0]));
    // A loaded log has no polls to judge.
    const bool live = showing_ == Showing::Live;
    t->setHealth(live ? int(HealthOf(s)) : int(SlotHealth::Answering),
                 live && s.Polls > 0 ? SlotHealthText(s) : QString());
}

void MultiFrm::LayoutThumbnails()
{
    for (SupplyThumbnail* t : TS)
        t->layoutFor(ThumbnailView(ViewMode), ThumbnailWidth, ThumbnailHeight);
    RefreshPanels();
}

void MultiFrm::ArrangeThumbnails()
{
    const double mm = PixelsPerMm(this);
    std::array<bool, MaxSupplies> visible{};
    for (int i = 0; i < MaxSupplies; ++i)
        visible[size_t(i)] = slot(i).Visible;
    const QSizeF view(Picture1->width() / mm, Picture1->height() / mm);
    const QSizeF frame(TS[0]->width() / mm, TS[0]->height() / mm);
    const ThumbnailArrangement a = ::ArrangeThumbnails(view, frame, visible, previousRows_);
    previousRows_ = a.rows;
    PBM->setGeometry(int(a.panelPos.x() * mm), int(a.panelPos.y() * mm), int(a.panel.width() * mm) + 1,
                     int(a.panel.height() * mm) + 1);
    if (a.scrollMax > 0) {
        VS1->setRange(0, int(a.scrollMax * mm) + 1);
        VS1->setPageStep(Picture1->height());
        VS1->setGeometry(Picture1->width() - VS1->sizeHint().width(), 0, VS1->sizeHint().width(), Picture1->height());
        VS1->setVisible(!singleView_ && !PBC->isVisible() && !PBT->isVisible());
        PBM->move(PBM->x(), -VS1->value());
    } else {
        VS1->setValue(0);
        VS1->hide();
    }
    for (int i = 0; i < MaxSupplies; ++i) {
        SupplyThumbnail* t = TS[size_t(i)];
        if (visible[size_t(i)]) {
            t->move(int(a.framePos[size_t(i)].x() * mm), int(a.framePos[size_t(i)].y() * mm));
            t->show();
        } else {
            t->hide();
        }
    }
    PBM->setVisible(!singleView_ && !PBC->isVisible() && !PBT->isVisible());
}

void MultiFrm::arrangeView()
{
    const bool setup = PBC->isVisible() || PBT->isVisible();
    PBS->setVisible(singleView_ && !setup);
    PBS->setGeometry(Picture1->rect());
    layoutLargeChart();
    if (singleView_)
        showScales();
    if (PBC->isVisible())
        PBC->setGeometry(Picture1->rect());
    ArrangeThumbnails();
}

void MultiFrm::Toolbar1_Click(int position)
{
    switch (position) {
    case 2:
    case 3:
    case 4:
        ViewMode = qint16(position - 2);
        button[size_t(position)]->setChecked(true);
        LayoutThumbnails();
        ArrangeThumbnails();
        break;
    case 6: ShowSingleView(); break;
    case 7: ShowMultiView(); break;
    case 9:
        if (button[9]->isChecked()) {
            if (PBT->isVisible())
                CmdCancel_Click();
            PBM->hide();
            VS1->hide();
            PBS->hide();
            PBC->setGeometry(Picture1->rect());
            PBC->show();
            PBC->raise();
            PBC->FillConnectGrid();
            PBC->LayoutConnectPanel();
        } else {
            CmdOKConnect_Click();
        }
        break;
    case 10:
        if (button[10]->isChecked()) {
            if (PBC->isVisible())
                CmdOKConnect_Click();
            PBM->hide();
            VS1->hide();
            PBS->hide();
            const double mm = PixelsPerMm(this);
            PBT->setGeometry(Picture1->rect());
            const std::optional<QString> scale = ReadSetting(store_.sys(), QLatin1String(SettingKey::Scale43));
            PBT->open(QSizeF(Picture1->width() / mm, Picture1->height() / mm), int(ThumbnailWidth),
                      int(ThumbnailHeight), scale && *scale == QLatin1String("Y"));
            PBT->show();
            PBT->raise();
        } else {
            CmdCancel_Click();
        }
        break;
    case 12: OpenGroupDialog(GroupSave); break;
    case 13: launch(deleteGroupLog()); break;
    case 14: OpenGroupDialog(GroupExport); break;
    case 15: launch(openGroupXls()); break;
    case 16: launch(backToLive()); break;
    case 17: OpenGroupDialog(GroupPrint); break;
    default: break;
    }
}

void MultiFrm::ShowSingleView()
{
    singleView_ = true;
    button[6]->setChecked(true);
    arrangeView();
    RefreshPanels();
}

void MultiFrm::ShowMultiView()
{
    singleView_ = false;
    button[7]->setChecked(true);
    arrangeView();
    RefreshPanels();
}

void MultiFrm::CmdOK_Click(int widthMm, int heightMm, bool scale43)
{
    RecordSet& sys = store_.sys();
    const std::pair<const char*, int> sizes[2] = {{SettingKey::ThumbnailW, widthMm}, {SettingKey::ThumbnailH, heightMm}};
    for (const auto& [key, value] : sizes) {
        const std::optional<QString> stored = ReadSetting(sys, QLatin1String(key));
        if (!stored || ThumbnailSizeSetting(*stored) != float(value))
            if (const StoreResult r = WriteSetting(sys, QLatin1String(key), QString::number(value)); !r) {
                // The thumbnails keep the size the store holds.
                reportStoreFailure(QStringLiteral("The thumbnail size"), r.error);
                CmdCancel_Click();
                return;
            }
    }
    if (const StoreResult r = WriteSetting(sys, QLatin1String(SettingKey::Scale43),
                                           scale43 ? QStringLiteral("Y") : QStringLiteral("N"));
        !r)
        reportStoreFailure(QStringLiteral("The \"Scale 4:3\" choice"), r.error);
    ThumbnailWidth = float(widthMm);
    ThumbnailHeight = float(heightMm);
    LayoutThumbnails();
    CmdCancel_Click();
}

void MultiFrm::CmdCancel_Click()
{
    PBT->hide();
    button[10]->setChecked(false);
    arrangeView();
    RefreshPanels();
}

void MultiFrm::CmdOKConnect_Click()
{
    if (!PBC->isVisible())
        return;
    PBC->hide();
    button[9]->setChecked(false);
    PBC->storeFlags();
    launch(applyConnectSetup());
}

QCoro::Task<void> MultiFrm::applyConnectSetup()
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    if (showing_ != Showing::Live) {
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
        SelectSupply(firstVisible);
    writeCountPanels();
    setPanel(10, QStringLiteral("View:Now "));
    arrangeView();
    RefreshPanels();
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

void MultiFrm::TextSetVC_GotFocus(int index)
{
    QLineEdit* box = TextSetVC[size_t(index)];
    if (!box->text().isEmpty())
        box->selectAll();
}

void MultiFrm::TextSetVC_MouseMove(int index)
{
    TextSetVC[size_t(index)]->setToolTip(SetpointToolTip(index, session_->SelectedSupply));
}

void MultiFrm::applySetpointColour(int index, int colour)
{
    QLineEdit* box = TextSetVC[size_t(index)];
    QPalette pal = box->palette();
    const QColor c = colour == int(SetpointColour::InRange) ? kInRange
                     : colour == int(SetpointColour::Neutral) ? QColor(Qt::black)
                                                              : QApplication::palette().color(QPalette::Text);
    pal.setColor(QPalette::Text, c);
    box->setPalette(pal);
}

void MultiFrm::TextSetVC_KeyUp(int)
{
    const SupplySlot& s = slot(session_->SelectedSupply);
    const SetpointColour c = SetpointTypingColour(TextSetVC[0]->text(), TextSetVC[1]->text(), s.VulValue, s.RatedC);
    applySetpointColour(0, int(c));
    applySetpointColour(1, int(c));
}

QCoro::Task<void> MultiFrm::TextSetVC_Enter(int index)
{
    QPointer<MultiFrm> self(this);
    MultiSessionPtr session = session_;
    const int selected = session->SelectedSupply;
    const SetpointOutcome out = SetpointEnter(index, TextSetVC[size_t(index)]->text(), slot(selected).RatedC);
    co_await showSetpointOutcome(index, out);
    if (self && out.accepted)
        session->launch(session->SendSetpoint(selected, out.command, out.parameter));
}

QCoro::Task<void> MultiFrm::TextSetVC_LostFocus(int index)
{
    const SupplySlot& s = slot(session_->SelectedSupply);
    co_await showSetpointOutcome(index, SetpointLeave(index, TextSetVC[size_t(index)]->text(), s.VulValue, s.RatedC));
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
    QLineEdit* box = TextSetVC[size_t(index)];
    box->setText(out.boxText);
    if (out.changeColour)
        applySetpointColour(index, int(out.colour));
    else
        box->selectAll();
}

// ---------------------------------------------------------------- all outputs off

void MultiFrm::AllOutputsOff_Click()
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
    const QStringList failed = co_await session->AllOutputsOff();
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
    if (watched == PBS && event->type() == QEvent::MouseButtonPress)
        ShowMultiView();
    if (event->type() == QEvent::MouseButtonDblClick && watched->parent() == PBS && qobject_cast<QLabel*>(watched))
        ShowMultiView();
    if (watched == Picture1 && event->type() == QEvent::Resize) {
        arrangeView();
        if (PBC->isVisible())
            PBC->setGeometry(Picture1->rect());
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != TextSetVC[size_t(i)])
            continue;
        switch (event->type()) {
        case QEvent::FocusIn: TextSetVC_GotFocus(i); break;
        case QEvent::MouseMove:
        case QEvent::Enter: TextSetVC_MouseMove(i); break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                launch(TextSetVC_Enter(i));
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: TextSetVC_KeyUp(i); break;
        case QEvent::FocusOut: {
            // Only a move to another control of the console validates; a
            // message box or another window taking the focus does not.
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            if (promptsOpen_ == 0 && why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason &&
                !unloading_)
                launch(TextSetVC_LostFocus(i));
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
