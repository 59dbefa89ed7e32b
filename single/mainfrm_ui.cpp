#include "single/mainfrm_ui.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/elided_label.h"
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QString indexed(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QToolBar* oneButtonToolbar(QWidget* parent, const QString& name, const QString& caption, QAction** action)
{
    auto* bar = named(new QToolBar(parent), name);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    bar->setFloatable(false);
    *action = bar->addAction(caption);
    (*action)->setObjectName(name + QStringLiteral("Button"));
    return bar;
}

void buildModeFrame(MainFrmUi& ui, QWidget* parent)
{
    ui.frameMode = named(new QGroupBox(QStringLiteral("Mode (Set Voltage or Current)"), parent),
                         QStringLiteral("FrameMode"));
    auto* grid = new QGridLayout(ui.frameMode);
    const char* captions[2] = {"Voltage", "Current"};
    auto* group = new QButtonGroup(ui.frameMode);
    for (int i = 0; i < 2; ++i) {
        ui.setpointModeButtons[i] = named(new QRadioButton(QLatin1String(captions[i]), ui.frameMode), indexed("OptModeVC", i));
        group->addButton(ui.setpointModeButtons[i], i);
        ui.setpointBoxes[i] = named(new QLineEdit(ui.frameMode), indexed("TextSetVC", i));
        ui.setpointBoxes[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui.setpointBoxes[i]->setMinimumWidth(80);
        grid->addWidget(ui.setpointModeButtons[i], i, 0);
        grid->addWidget(ui.setpointBoxes[i], i, 1);
    }
    ui.setpointModeButtons[0]->setChecked(true);
    ui.setVoltageToolbar = oneButtonToolbar(ui.frameMode, QStringLiteral("ToolbarSetVolt"),
                                         QStringLiteral("Set Voltage"), &ui.setVoltageAction);
    ui.setCurrentToolbar = oneButtonToolbar(ui.frameMode, QStringLiteral("ToolbarSetCurr"),
                                         QStringLiteral("Set Current"), &ui.setCurrentAction);
    grid->addWidget(ui.setVoltageToolbar, 0, 2);
    grid->addWidget(ui.setCurrentToolbar, 1, 2);
    ui.dialHost = new QVBoxLayout;
    grid->addLayout(ui.dialHost, 2, 0, 1, 3);
}

QWidget* buildWaveformTab(MainFrmUi& ui, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    ui.waveformHost = new QVBoxLayout;
    column->addLayout(ui.waveformHost);

    ui.frameAbc = named(new QGroupBox(QStringLiteral("A B C Recalls"), page), QStringLiteral("FrameABC"));
    auto* row = new QHBoxLayout(ui.frameAbc);
    auto* group = new QButtonGroup(ui.frameAbc);
    const char* letters[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        ui.presetButtons[i] = named(new QRadioButton(QLatin1String(letters[i]), ui.frameAbc), indexed("OptionABC", i));
        group->addButton(ui.presetButtons[i], i);
        row->addWidget(ui.presetButtons[i]);
    }
    ui.presetButtons[0]->setChecked(true);
    ui.recallPresetButton = named(new QPushButton(QStringLiteral("Recall"), ui.frameAbc), QStringLiteral("Command3"));
    row->addWidget(ui.recallPresetButton);
    row->addStretch(1);
    column->addWidget(ui.frameAbc);
    column->addStretch(1);
    return page;
}

QWidget* buildStepsTab(MainFrmUi& ui, QWidget* parent)
{
    // The step tab (with runStopButton) is placed here by the console.
    auto* page = new QWidget(parent);
    ui.stepsHost = new QVBoxLayout(page);
    ui.stepsHost->setContentsMargins(0, 0, 0, 0);
    return page;
}

QGroupBox* buildPcInterface(MainFrmUi& ui, QWidget* parent)
{
    ui.framePcInterface = named(new QGroupBox(QStringLiteral("PC Interface"), parent), QStringLiteral("FramePCInterface"));
    auto* grid = new QGridLayout(ui.framePcInterface);
    auto* group = new QButtonGroup(ui.framePcInterface);
    const char* options[2] = {"Serial ports", "Ethernet"};
    for (int i = 0; i < 2; ++i) {
        ui.linkModeButtons[i] = named(new QRadioButton(QLatin1String(options[i]), ui.framePcInterface), indexed("OptConnect", i));
        group->addButton(ui.linkModeButtons[i], i);
    }
    const char* labels[5] = {"Remote IP", "Local Port", "Remote Port", "Local IP", "COM Port"};
    for (int i = 0; i < 5; ++i)
        ui.linkLabels[i] = named(new QLabel(QLatin1String(labels[i]), ui.framePcInterface), indexed("LabLAN", i));
    ui.serialPortBox = named(new QComboBox(ui.framePcInterface), QStringLiteral("CboPort"));
    ui.serialPortBox->setMinimumContentsLength(6);
    ui.portDevice = named(new QLabel(ui.framePcInterface), QStringLiteral("PortDevice"));
    ui.portDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (int i = 0; i < 2; ++i) {
        ui.ipAddressBoxes[i] = named(new QLineEdit(ui.framePcInterface), indexed("TxtIP", i));
        ui.portBoxes[i] = named(new QLineEdit(ui.framePcInterface), indexed("TxtPort", i));
        ui.portBoxes[i]->setMaximumWidth(90);
    }
    ui.ipAddressBoxes[1]->setReadOnly(true);
    ui.localIpBox = named(new QComboBox(ui.framePcInterface), QStringLiteral("CmbIP"));
    ui.localIpBox->setMinimumContentsLength(15);
    ui.applyLinkButton = named(new QPushButton(QStringLiteral("Apply"), ui.framePcInterface), QStringLiteral("CmdSetPS_IP"));

    grid->addWidget(ui.linkModeButtons[0], 0, 0);
    grid->addWidget(ui.linkLabels[4], 0, 1);
    grid->addWidget(ui.serialPortBox, 0, 2);
    grid->addWidget(ui.portDevice, 0, 3, 1, 2);
    grid->addWidget(ui.linkModeButtons[1], 1, 0);
    grid->addWidget(ui.linkLabels[0], 1, 1);
    grid->addWidget(ui.ipAddressBoxes[0], 1, 2);
    grid->addWidget(ui.linkLabels[2], 1, 3);
    grid->addWidget(ui.portBoxes[0], 1, 4);
    grid->addWidget(ui.linkLabels[3], 2, 1);
    grid->addWidget(ui.localIpBox, 2, 2);
    grid->addWidget(ui.linkLabels[1], 2, 3);
    grid->addWidget(ui.portBoxes[1], 2, 4);
    grid->addWidget(ui.ipAddressBoxes[1], 3, 2);
    grid->addWidget(ui.applyLinkButton, 3, 4);
    grid->setColumnStretch(2, 1);
    return ui.framePcInterface;
}

QGroupBox* buildUpperLimit(MainFrmUi& ui, QWidget* parent)
{
    ui.frameUpperLimit = named(new QGroupBox(QStringLiteral("Upper Limit"), parent), QStringLiteral("FrameUpperLimit"));
    auto* grid = new QGridLayout(ui.frameUpperLimit);
    ui.voltageLimitBox = named(new QLineEdit(ui.frameUpperLimit), QStringLiteral("TextUVL"));
    ui.currentLimitBox = named(new QLineEdit(ui.frameUpperLimit), QStringLiteral("TextUCL"));
    ui.voltageLimitBox->setMaximumWidth(90);
    ui.currentLimitBox->setMaximumWidth(90);
    ui.applyLimitsButton = named(new QPushButton(QStringLiteral("Apply"), ui.frameUpperLimit), QStringLiteral("CmdSetUL"));
    grid->addWidget(new QLabel(QStringLiteral("Voltage Upper Limit (UVL) Setting :"), ui.frameUpperLimit), 0, 0);
    grid->addWidget(ui.voltageLimitBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Current Upper Limit (UCL) Setting :"), ui.frameUpperLimit), 1, 0);
    grid->addWidget(ui.currentLimitBox, 1, 1);
    grid->addWidget(ui.applyLimitsButton, 1, 2);
    grid->setColumnStretch(3, 1);
    return ui.frameUpperLimit;
}

QGroupBox* buildRange(MainFrmUi& ui, QWidget* parent)
{
    ui.frameRange = named(new QGroupBox(QStringLiteral("Range Selection"), parent), QStringLiteral("FrameRange"));
    auto* row = new QHBoxLayout(ui.frameRange);
    auto* group = new QButtonGroup(ui.frameRange);
    const char* captions[3] = {"16V/5A", "27V/3A", "36V/2.2A"};
    for (int i = 0; i < 3; ++i) {
        ui.rangeButtons[i] = named(new QRadioButton(QLatin1String(captions[i]), ui.frameRange), indexed("Optionrange", i));
        group->addButton(ui.rangeButtons[i], i);
        row->addWidget(ui.rangeButtons[i]);
    }
    ui.applyRangeButton = named(new QPushButton(QStringLiteral("Apply"), ui.frameRange), QStringLiteral("Command1"));
    row->addWidget(ui.applyRangeButton);
    row->addStretch(1);
    return ui.frameRange;
}

QWidget* buildSettingTab(MainFrmUi& ui, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addWidget(buildPcInterface(ui, page));
    column->addWidget(buildUpperLimit(ui, page));
    column->addWidget(buildRange(ui, page));
    column->addStretch(1);
    return page;
}

} // namespace

MainFrmUi BuildMainFrmUi(QWidget* form)
{
    MainFrmUi ui;
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(6, 6, 6, 0);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    // Left column: address, LCD panel with the output switch, setpoints and dial.
    auto* left = new QVBoxLayout;
    auto* addrRow = new QHBoxLayout;
    addrRow->addWidget(new QLabel(QStringLiteral("Address :"), form));
    ui.addressBox = named(new QComboBox(form), QStringLiteral("CmbAddr"));
    for (int i = 0; i < 32; ++i)
        ui.addressBox->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    addrRow->addWidget(ui.addressBox);
    addrRow->addStretch(1);
    left->addLayout(addrRow);
    ui.readoutHost = new QVBoxLayout;
    left->addLayout(ui.readoutHost);
    buildModeFrame(ui, form);
    left->addWidget(ui.frameMode, 1);
    body->addLayout(left, 0);

    // Right: the tab control.
    ui.tabs = named(new QTabWidget(form), QStringLiteral("Tab1"));
    ui.tabPage[0] = buildWaveformTab(ui, ui.tabs);
    ui.tabPage[1] = new QWidget(ui.tabs);
    ui.tabPage[2] = buildStepsTab(ui, ui.tabs);
    ui.tabPage[3] = new QWidget(ui.tabs);
    ui.dataLogHost = new QVBoxLayout(ui.tabPage[3]);
    ui.dataLogHost->setContentsMargins(0, 0, 0, 0);
    ui.tabPage[4] = buildSettingTab(ui, ui.tabs);
    ui.tabs->addTab(ui.tabPage[0], QStringLiteral("Wave Form Generator"));
    ui.tabs->addTab(ui.tabPage[1], QString());
    ui.tabs->addTab(ui.tabPage[2], QStringLiteral("External Timed Program"));
    ui.tabs->addTab(ui.tabPage[3], QStringLiteral("Data Log"));
    ui.tabs->addTab(ui.tabPage[4], QStringLiteral("Setting"));
    // Tab 1 has no controls; it keeps its index but is not offered.
    ui.tabs->setTabVisible(1, false);
    body->addWidget(ui.tabs, 1);

    // Location and description of the supply.
    auto* info = new QFormLayout;
    ui.locationBox = named(new QLineEdit(form), QStringLiteral("TextLocation"));
    ui.descriptionBox = named(new QLineEdit(form), QStringLiteral("TextDescrption"));
    ui.locationBox->setMaxLength(20);
    ui.descriptionBox->setMaxLength(255);
    info->addRow(QStringLiteral("Location:"), ui.locationBox);
    info->addRow(QStringLiteral("Description:"), ui.descriptionBox);
    outer->addLayout(info);

    ui.statusBar = named(new QStatusBar(form), QStringLiteral("StatusBar1"));
    ui.statusBar->setSizeGripEnabled(false);
    const int stretch[9] = {0, 0, 2, 0, 1, 1, 2, 3, 1};
    for (int i = 1; i <= StepPanel; ++i) {
        ui.panel[i] = named(new ElidedLabel(ui.statusBar), QStringLiteral("StatusBar1Panel(%1)").arg(i));
        ui.panel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        ui.statusBar->addWidget(ui.panel[i], stretch[i]);
    }
    ui.panel[StepPanel]->hide(); // shown while a step program runs
    outer->addWidget(ui.statusBar);
    return ui;
}

void SetPanel(MainFrmUi& ui, int index, const QString& text)
{
    if (index < 1 || index > StepPanel)
        return;
    ui.panel[index]->setText(text);
    if (index == StepPanel)
        ui.panel[index]->setVisible(!text.isEmpty());
}
