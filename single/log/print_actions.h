#pragma once
#include "ui/print_preview.h"
#include "single/log/print_tables.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>

class FileActions;
class QToolBar;
class QWidget;

// Printing the table of the tab shown (Toolbar2 button 6 "Print Tabel"):
// the waveform tables on tab 0, the step table on tab 2, the data log of
// the view shown on tab 3. It reads the tabs through the same accessors as
// the table files. Each print opens the print preview without waiting; the
// printout is a copy of what the tab showed when the button was pressed.
class PrintActions : public QObject {
    Q_OBJECT
public:
    PrintActions(QWidget* window, FileActions* files);

    // The waveform tab's preview for the printout (tables, period, scale and
    // drawing); without it the waveform printout has its tables only.
    void setWaveformPrint(std::function<WaveformPrintContent()> content);
    // The clock of the print times and proposed names (the wall clock by default).
    void setClock(std::function<QDateTime()> clock);

    // The tab has a table to print.
    bool canPrint(int tab) const;
    // The printout of the tab as it is now; an empty job for a tab without one.
    PrintJob job(int tab) const;
    // Opens the print preview for the tab (nothing on a tab without a table).
    void PrintTable(int tab);

    // Connects Toolbar2 button 6 to the tab that `currentTab` names.
    void attachToolbar(QToolBar* toolbar, std::function<int()> currentTab);
    // Enables button 6 for the tab shown.
    void refreshButton();

    // When the loaded log was written: the opened file's modification time.
    QDateTime loadedLogTime() const { return loadedLogTime_; }

private:
    QPointer<QWidget> window_;
    QPointer<FileActions> files_;
    std::function<WaveformPrintContent()> waveform_;
    std::function<QDateTime()> clock_;
    QPointer<QToolBar> toolbar_;
    std::function<int()> currentTab_;
    QDateTime loadedLogTime_;
};
