#pragma once
#include <QString>

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QAction;
class QVBoxLayout;
class QWidget;

// The controls of the single-supply console, built once by BuildMainFrmUi.
// Every control carries its system name as objectName (arrays with the index),
// so the tests find them by name.
struct MainFrmUi {
    // Address and readout column.
    QComboBox* addressBox = nullptr;
    QVBoxLayout* readoutHost = nullptr;   // the LCD panel and output switch go here
    QVBoxLayout* dialHost = nullptr;      // the setpoint dial goes here

    // Frame "Mode (Set Voltage or Current)".
    QGroupBox* frameMode = nullptr;
    QRadioButton* setpointModeButtons[2] = {};
    QLineEdit* setpointBoxes[2] = {};
    QToolBar* setVoltageToolbar = nullptr;
    QToolBar* setCurrentToolbar = nullptr;
    QAction* setVoltageAction = nullptr;
    QAction* setCurrentAction = nullptr;

    QTabWidget* tabs = nullptr;
    QWidget* tabPage[5] = {};

    // Tab 0 "Wave Form Generator": frame "A B C Recalls".
    QGroupBox* frameAbc = nullptr;
    QRadioButton* presetButtons[3] = {};
    QPushButton* recallPresetButton = nullptr;
    QVBoxLayout* waveformHost = nullptr;

    // Tab 2 "External Timed Program": the step tab goes into stepsHost;
    // runStopButton is its run button (set by the console).
    QPushButton* runStopButton = nullptr;
    QVBoxLayout* stepsHost = nullptr;

    // Tab 3 "Data Log".
    QVBoxLayout* dataLogHost = nullptr;

    // Tab 4 "Setting": frames "PC Interface", "Upper Limit", "Range Selection".
    QGroupBox* framePcInterface = nullptr;
    QRadioButton* linkModeButtons[2] = {};
    QComboBox* serialPortBox = nullptr;
    QLabel* portDevice = nullptr;        // device path of the chosen "Com" entry
    QLineEdit* ipAddressBoxes[2] = {};
    QComboBox* localIpBox = nullptr;
    QLineEdit* portBoxes[2] = {};
    QLabel* linkLabels[5] = {};
    QPushButton* applyLinkButton = nullptr;

    QGroupBox* frameUpperLimit = nullptr;
    QLineEdit* voltageLimitBox = nullptr;
    QLineEdit* currentLimitBox = nullptr;
    QPushButton* applyLimitsButton = nullptr;

    QGroupBox* frameRange = nullptr;
    QRadioButton* rangeButtons[3] = {};
    QPushButton* applyRangeButton = nullptr;

    // Description and location of the supply's roster row.
    QLineEdit* locationBox = nullptr;
    QLineEdit* descriptionBox = nullptr; // objectName "TextDescrption"

    QStatusBar* statusBar = nullptr;
    QLabel* panel[9] = {};               // panels 1..8 (index 0 unused)
};

// The status bar panel that shows the step under way ("Step: 3/5").
inline constexpr int StepPanel = 8;

// Builds the console's controls into `form` and returns them.
MainFrmUi BuildMainFrmUi(QWidget* form);

// Writes status bar panel `index` (1..8).
void SetPanel(MainFrmUi& ui, int index, const QString& text);
