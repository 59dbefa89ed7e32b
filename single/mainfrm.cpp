#include "single/mainfrm.h"

#include "common/number_format.h"

#include <QStatusBar>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>

#include "link/closing_signal.h"
#include "single/console_alarms.h"
#include "single/lcd_panel.h"
#include "single/log/data_log_tab.h"
#include "single/log/file_actions.h"
#include "single/log/toolbar2.h"
#include "single/session/data_logger.h"
#include "single/session/single_console.h"
#include "single/output_switch.h"
#include "single/setpoint_dial.h"
#include "single/steps/step_tab.h"
#include "store/shared_state.h"
#include "store/store.h"

MainFrm::MainFrm(Store& store, SharedState& shared, ClosingSignal* closing, QWidget* parent)
    : QWidget(parent), store_(store), shared_(shared), closing_(closing),
      tasks_(this, [this] { return session_->runningTasks(); })
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(QStringLiteral(" Single PS "));
    ui = BuildMainFrmUi(this);
    // Made after the tab pages: the tabs over its parts go first.
    model_ = new SingleConsole(store, shared, closing, this);
    session_ = model_->sessionPtr();

    lcdPanel = new LcdPanel(this);
    lcdPanel->hide();
    outputSwitch = new OutputSwitch(this);
    outputSwitch->showOutputOn(false);
    outputSwitch->setMayHighlight([this] { return session_->outputTakesClicks(); });
    auto* readoutRow = new QHBoxLayout;
    readoutRow->addWidget(lcdPanel, 1);
    readoutRow->addWidget(outputSwitch, 0, Qt::AlignVCenter);
    ui.readoutHost->addLayout(readoutRow);
    // Keeps the column's height while the panel is hidden (before the first reading).
    lcdPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QSizePolicy keep = lcdPanel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lcdPanel->setSizePolicy(keep);

    setpointDial = new SetpointDial(this);
    setpointDial->setSource(this);
    ui.dialHost->addWidget(setpointDial);

    dataLogger = &model_->dataLogger();
    dataLog = new DataLogTab(*dataLogger, ui.tabPage[3]);
    ui.dataLogHost->addWidget(dataLog);

    wireSession();
    wireControls();
    wireRequestControls();
    wireFileActions();
    wireStepTab();
    wireWaveformTab();
    applyProgramLocks();
    unhighlightOutputSwitch();
    if (shared.alarms)
        AttachConsoleAlarms(this, *shared.alarms);
}

MainFrm::~MainFrm()
{
    // Whatever still runs in the session ends at once and touches no widget.
    session_->abandon();
}

SingleConsole& MainFrm::model()
{
    return *model_;
}

void MainFrm::wireSession()
{
    SupplySession* s = session_.get();
    connect(s, &SupplySession::identificationStarted, this, &MainFrm::identificationStarted);
    connect(s, &SupplySession::identified, this, &MainFrm::showIdentification);
    connect(s, &SupplySession::readoutChanged, this,
            [this](const ReadoutAction& action) { lcdPanel->ApplyReadoutAction(action, session_->readout()); });
    connect(s, &SupplySession::limitsApplied, this, &MainFrm::showAppliedLimits);
    connect(s, &SupplySession::presetRead, this, [this](int preset, float volts, float amps) {
        if (QString::number(preset) != session_->presetIndex())
            return;
        ui.setpointBoxes[0]->setText(VoltageBoxText(volts));
        ui.setpointBoxes[1]->setText(CurrentBoxText(amps));
    });
    connect(s, &SupplySession::setpointTextShown, this,
            [this](int index, const QString& text) { ui.setpointBoxes[index]->setText(text); });
    connect(s, &SupplySession::setpointsCleared, this, &MainFrm::clearSetpointBoxes);
    connect(s, &SupplySession::outputStateChanged, outputSwitch, &OutputSwitch::showOutputSwitched);
    connect(s, &SupplySession::linkSettingsChanged, this, &MainFrm::showLinkSettings);
    connect(s, &SupplySession::serialPortsFound, this, &MainFrm::showSerialPorts);
    connect(s, &SupplySession::addressChanging, dataLog, &DataLogTab::drawLogGrid);
    connect(s, &SupplySession::tickDone, this, &MainFrm::tickDone);
    connect(s, &SupplySession::closingNoticed, this, &MainFrm::requestUnload);
    connect(s, &SupplySession::taskEnded, this, &MainFrm::finishIfIdle);
    connect(s, &SupplySession::busyChanged, this, [this](bool busy) {
        if (busy)
            sessionBusy_.emplace();
        else
            sessionBusy_.reset();
    });
}

void MainFrm::wireControls()
{
    connect(ui.addressBox, &QComboBox::activated, this, [this] { launch(addressChosen()); });
    for (int i = 0; i < 2; ++i) {
        connect(ui.linkModeButtons[i], &QRadioButton::clicked, this, [this, i] { showLinkMode(i); });
        ui.ipAddressBoxes[i]->installEventFilter(this);
    }
    connect(ui.applyLinkButton, &QPushButton::clicked, this, &MainFrm::applyLinkClicked);
    connect(ui.serialPortBox, &QComboBox::currentIndexChanged, this, &MainFrm::showSerialDevice);
    connect(lcdPanel, &LcdPanel::lightClicked, this, &MainFrm::lightClicked);
    connect(ui.tabs, &QTabWidget::currentChanged, this, [this](int index) { dataLog->setTabShown(index == 3); });
    connect(dataLogger, &DataLogger::samplingTextChanged, this, [this](const QString& text) { SetPanel(ui, 6, text); });
    connect(dataLog, &DataLogTab::descriptionShown, ui.descriptionBox, &QLineEdit::setText);
    connect(dataLog, &DataLogTab::pointerOverChart, this, &MainFrm::unhighlightOutputSwitch);
    connect(setpointDial, &SetpointDial::setpointTurned, this,
            [this](int index, const QString& text) { ui.setpointBoxes[index]->setText(text); });

    // Pointer over the console background, the panel, the chart or the tabs
    // takes the highlight off the output switch.
    setMouseTracking(true);
    const std::array<QWidget*, 2> chart = dataLog->chartWidgets();
    for (QWidget* w : {static_cast<QWidget*>(lcdPanel), static_cast<QWidget*>(ui.tabs), chart[0], chart[1]}) {
        if (w) {
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
    }
    dataLog->setTabShown(ui.tabs->currentIndex() == 3);
    SetPanel(ui, 6, dataLogger->samplingText());
}

void MainFrm::wireFileActions()
{
    fileActions = new FileActions(this);
    ConsoleTextAccess texts;
    texts.ipText = [this] { return session_->link().udp().localIp(); };
    texts.location = [this] { return ui.locationBox->text(); };
    texts.description = [this] { return ui.descriptionBox->text(); };
    texts.setLocation = [this](const QString& t) { ui.locationBox->setText(t); };
    texts.setDescription = [this](const QString& t) { ui.descriptionBox->setText(t); };
    fileActions->setConsoleTexts(std::move(texts));
    fileActions->setDataLogTab(dataLog);
    // Not counted among the window's tasks: an open file dialog must not hold
    // up the shut-down (it goes with the window, and the action ends there).
    fileToolbar = BuildToolbar2(this);
    static_cast<QBoxLayout*>(layout())->insertWidget(0, fileToolbar);
    fileActions->attachToolbar(fileToolbar, [this] { return ui.tabs->currentIndex(); });
    connect(ui.tabs, &QTabWidget::currentChanged, fileActions, &FileActions::refreshButtons);
}

bool MainFrm::eventFilter(QObject* watched, QEvent* event)
{
    requestControlEvent(watched, event);
    if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 2; ++i)
            if (watched == ui.ipAddressBoxes[i])
                trimAddressBox(i);
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (watched == lcdPanel || watched == ui.tabs || watched == dataLog->chartWidgets()[0] || watched == dataLog->chartWidgets()[1])
            unhighlightOutputSwitch();
    }
    return QWidget::eventFilter(watched, event);
}

void MainFrm::launch(QCoro::Task<void>&& task)
{
    tasks_.launch(std::move(task));
}

bool MainFrm::isBusy() const
{
    return tasks_.busy();
}

void MainFrm::finishIfIdle()
{
    tasks_.finishIfIdle();
}

void MainFrm::startLoad()
{
    launch(loadAndActivate());
}

QCoro::Task<void> MainFrm::loadAndActivate()
{
    QPointer<MainFrm> self(this);
    co_await loadSequence();
    if (self)
        co_await activateSequence();
}

void MainFrm::activate()
{
    if (!unloading_ && !session_->loading())
        launch(activateSequence());
}

void MainFrm::requestUnload()
{
    if (unloading_)
        return;
    unloading_ = true;
    launch(unloadSequence());
}

void MainFrm::closeEvent(QCloseEvent* event)
{
    tasks_.closeRequested(event, [this] { requestUnload(); });
}

bool MainFrm::closing() const
{
    return closing_ && closing_->isSet();
}

void MainFrm::unhighlightOutputSwitch()
{
    outputSwitch->unhighlight();
}

void MainFrm::lightClicked()
{
    dataLog->selectNow();
}

int MainFrm::dialMode() const
{
    return ui.setpointModeButtons[1]->isChecked() ? 1 : 0;
}

QString MainFrm::setpointText(int index) const
{
    return ui.setpointBoxes[index]->text();
}

SupplyLimits MainFrm::supplyLimits() const
{
    return identity().limits();
}

int MainFrm::outputPicture() const
{
    return outputSwitch->picture()->pictureIndex();
}

// ---------------------------------------------------------------- shut-down

QCoro::Task<void> MainFrm::unloadSequence()
{
    QPointer<MainFrm> self(this);
    SessionPtr session = session_;
    // The step table goes to the store in one transaction; on failure the
    // store keeps the rows it had.
    if (const StoreResult saved = stepRunner->save(); !saved) {
        qWarning("the step table was not saved: %s", qPrintable(saved.error));
        emit stepTableNotSaved(saved.error);
    }
    dataLogger->stopSampling();
    co_await session->shutDown();
    if (!self)
        co_return;
    dataLogger->stopSampling();
    shared_.MainFrmOpen = false;
    session->reportEvent(QStringLiteral("console_close"), QStringLiteral("console=single"));
    tasks_.markUnloaded();
    emit unloaded();
}

void MainFrm::clearSetpointBoxes()
{
    ui.setpointBoxes[0]->clear();
    ui.setpointBoxes[1]->clear();
}

void MainFrm::addStatusPanel(QWidget* panel)
{
    ui.statusBar->addPermanentWidget(panel);
}

QWidget* MainFrm::readoutPanel() const
{
    return lcdPanel;
}
