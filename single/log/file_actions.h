#pragma once
#include "single/log/table_files.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include <QCoro/QCoroTask>

class DataLogTab;
class PrintActions;
class QToolBar;
class QWidget;

// The console's text boxes that every table file carries.
struct ConsoleTextAccess {
    std::function<QString()> ipText;      // the datagram socket's address text
    std::function<QString()> location;    // TextLocation
    std::function<QString()> description; // TextDescrption
    std::function<void(const QString&)> setLocation;
    std::function<void(const QString&)> setDescription;
};

// The waveform tab's tables: read them, replace them (the tab selects the
// "Run:" entry in CmbSW and runs its change handler), and whether its
// waveform is running (no file may replace the tables then).
struct WaveformTableAccess {
    std::function<WaveformFileTables()> tables;
    std::function<void(const WaveformFileTables&)> setTables;
    std::function<bool()> running;
};

// The step tab's table and cycle box, likewise.
struct StepTableAccess {
    std::function<StepTableContent()> table;
    std::function<void(const StepTableContent&)> setTable;
    std::function<bool()> running;
};

// Saving and opening the table files of the console's tabs (Toolbar2 buttons
// 1 and 2): the waveform tables on tab 0, the step table on tab 2 and the data
// log on tab 3. Tabs 1 and 4 have no table: nothing happens there.
//
// Every prompt goes through the Prompter and is awaited without holding
// anything; after each one the object checks it still exists. A save writes
// atomically and tells the operator when it failed; an open changes nothing
// unless the whole file is of the right type and read.
class FileActions : public QObject {
    Q_OBJECT
public:
    // `window` parents the prompts and owns this object.
    explicit FileActions(QWidget* window);

    void setConsoleTexts(ConsoleTextAccess texts);
    void setWaveformTable(WaveformTableAccess access);
    void setStepTable(StepTableAccess access);
    void setDataLogTab(DataLogTab* tab);
    // The clock of the proposed file names (the wall clock by default).
    void setClock(std::function<QDateTime()> clock);
    // Runs the tasks that the toolbar buttons start (the console counts them);
    // by default they run on their own, guarded after every prompt.
    void setLauncher(std::function<void(QCoro::Task<void>&&)> launch);

    // The tab has a table to save (its tab is connected).
    bool canSave(int tab) const;
    // ... and one may be opened: its program is not running.
    bool canOpen(int tab) const;

    // SaveTableFile / OpenTableFile for the tab of Tab1 with this index.
    QCoro::Task<void> SaveTableFile(int tab);
    QCoro::Task<void> OpenTableFile(int tab);

    // Toolbar2: connects button 1 (save) and 2 (open) to the tab that
    // `currentTab` names; refreshButtons() keeps their enabled state.
    void attachToolbar(QToolBar* toolbar, std::function<int()> currentTab);
    // Enables the save and open buttons for the tab shown; call it when the
    // tab changes and when a waveform or step program starts or stops.
    void refreshButtons();

    // A click on Toolbar2 button `index` (1 save, 2 open, 6 print) with tab `tab` shown.
    void Toolbar2_ButtonClick(int index, int tab);

    // What the table files read, for the printouts of the same tabs.
    const ConsoleTextAccess& consoleTexts() const { return texts_; }
    const WaveformTableAccess& waveformTable() const { return waveform_; }
    const StepTableAccess& stepTable() const { return steps_; }
    DataLogTab* dataLogTab() const;
    // Toolbar2 button 6: printing the table of the tab shown.
    PrintActions* printActions() const { return print_; }

signals:
    void saved(const QString& path);
    void opened(int tab, const QString& path);

private:
    TableFileHeader header() const;
    bool running(TableKind kind) const;
    QByteArray tableBytes(TableKind kind) const;
    // Reads and applies the file; returns the notice to show, or empty.
    QString applyFile(TableKind kind, const QString& path, const QByteArray& bytes);
    // The location and description boxes from a file's header.
    void applyTexts(const TableFileHeader& header);

    QPointer<QWidget> window_;
    ConsoleTextAccess texts_;
    WaveformTableAccess waveform_;
    StepTableAccess steps_;
    QPointer<DataLogTab> dataLog_;
    std::function<QDateTime()> clock_;
    QPointer<QToolBar> toolbar_;
    std::function<int()> currentTab_;
    std::function<void(QCoro::Task<void>&&)> launch_;
    PrintActions* print_ = nullptr;
};
