#pragma once

class QAction;
class QToolBar;
class QWidget;

// Toolbar2 of the console: six buttons by index 1 to 6, each an action and a
// tool button named "Toolbar2(<index>)". 1 "Save a file of csv type",
// 2 "Open a file of csv type", 4 "Save Tabel", 5 "Delete for Tabel",
// 6 "Print Tabel". Buttons 3 to 5 have no action in the console and stay
// disabled; button 6 is disabled until printing is connected to it.
QToolBar* BuildToolbar2(QWidget* parent);
inline constexpr int Toolbar2Buttons = 6;
// The action of button `index` (1..6), or null.
QAction* Toolbar2Button(QToolBar* toolbar, int index);
