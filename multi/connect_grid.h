#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

struct Record;

// The connect set-up grid FGridMulti: one row per roster row, seven columns
// whose headers are the MultiPS field names an edited cell is written to.
namespace ConnectGrid {

enum Column { ColId = 0, ColIp, ColPort, ColLocation, ColConnect, ColVisible, ColDescription, ColumnCount };

QStringList Headers();
// Column widths in twips (1440 per inch).
int WidthTwips(int column);
// Location and Description are left/top aligned, the rest centred.
bool IsLeftAligned(int column);
// Only the address, port, location and description are typed into; the ID
// names the row (typing there would re-point the slot at another row) and
// the two flags are toggled by clicks.
bool IsEditable(int column);
// The longest text the editor takes for a column: the field's size.
int MaxLength(int column);

// The seven cell texts of a roster row; the flags show "Y" or nothing.
QStringList CellsForRow(const Record& row);

// A row with both flags "Y" is tinted RGB(192, 255, 192).
bool IsTinted(const QString& connectCell, const QString& visibleCell);
inline const QColor TintColour{192, 255, 192};

// A click on a flag cell: the new cell texts of Connect and Visible. A
// supply that is not connected is never shown; Visible turns on only while
// Connect is "Y".
struct Flags {
    QString connect;
    QString visible;
    bool operator==(const Flags&) const = default;
};
Flags ClickConnect(const Flags& now);
Flags ClickVisible(const Flags& now);

// What an edited cell shows and what its field stores. The port column
// takes a usable port; a number out of range (0, above 65535) is refused
// (`refused` says why) and nothing is stored; other text stores no port
// (an empty cell, a NULL field).
struct CellEdit {
    QString cellText;
    QVariant fieldValue; // invalid QVariant stores NULL
    QString refused;
};
CellEdit EditCell(int column, const QString& editorText);

} // namespace ConnectGrid
