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
    QComboBox* CmbAddr = nullptr;
    QVBoxLayout* readoutHost = nullptr;   // the LCD panel and output switch go here
    QVBoxLayout* dialHost = nullptr;      // the setpoint dial goes here

    // Frame "Mode (Set Voltage or Current)".
    QGroupBox* frameMode = nullptr;
    QRadioButton* OptModeVC[2] = {};
    QLineEdit* TextSetVC[2] = {};
    QToolBar* ToolbarSetVolt = nullptr;
    QToolBar* ToolbarSetCurr = nullptr;
    QAction* actSetVolt = nullptr;
    QAction* actSetCurr = nullptr;

    QTabWidget* Tab1 = nullptr;
    QWidget* tabPage[5] = {};

    // Tab 0 "Wave Form Generator": frame "A B C Recalls".
    QGroupBox* frameAbc = nullptr;
    QRadioButton* OptionABC[3] = {};
    QPushButton* Command3 = nullptr;
    QVBoxLayout* waveformHost = nullptr;

    // Tab 2 "External Timed Program": the step tab goes into stepsHost;
    // CmdRunStop is its run button (set by the console).
    QPushButton* CmdRunStop = nullptr;
    QVBoxLayout* stepsHost = nullptr;

    // Tab 3 "Data Log".
    QVBoxLayout* dataLogHost = nullptr;

    // Tab 4 "Setting": frames "PC Interface", "Upper Limit", "Range Selection".
    QGroupBox* framePcInterface = nullptr;
    QRadioButton* OptConnect[2] = {};
    QComboBox* CboPort = nullptr;
    QLabel* portDevice = nullptr;        // device path of the chosen "Com" entry
    QLineEdit* TxtIP[2] = {};
    QComboBox* CmbIP = nullptr;
    QLineEdit* TxtPort[2] = {};
    QLabel* LabLAN[5] = {};
    QPushButton* CmdSetPS_IP = nullptr;

    QGroupBox* frameUpperLimit = nullptr;
    QLineEdit* TextUVL = nullptr;
    QLineEdit* TextUCL = nullptr;
    QPushButton* CmdSetUL = nullptr;

    QGroupBox* frameRange = nullptr;
    QRadioButton* Optionrange[3] = {};
    QPushButton* Command1 = nullptr;

    // Description and location of the supply's roster row.
    QLineEdit* TextLocation = nullptr;
    QLineEdit* TextDescription = nullptr; // objectName "TextDescrption"

    QStatusBar* StatusBar1 = nullptr;
    QLabel* panel[9] = {};               // panels 1..8 (index 0 unused)
};

// The status bar panel that shows the step under way ("Step: 3/5").
inline constexpr int StepPanel = 8;

// Builds the console's controls into `form` and returns them.
MainFrmUi BuildMainFrmUi(QWidget* form);

// Writes status bar panel `index` (1..8).
void SetPanel(MainFrmUi& ui, int index, const QString& text);
