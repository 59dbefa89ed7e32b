#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;
class RecordSet;

// The connect set-up panel PBC: the roster grid FGridMulti with its cell
// editor TextP and the button CmdOKConnect ("Close"). Every edit reaches the
// MultiPS row (found by the ID in column 0) at once. A write the store
// refuses is reported (storeFailed) and the row's cells go back to what the
// store holds, so the grid never shows a flag or a text that was not kept.
class ConnectPanel : public QWidget {
    Q_OBJECT
public:
    ConnectPanel(RecordSet& roster, QWidget* parent = nullptr);

    void FillConnectGrid();
    void ColourConnectGrid();
    void PlaceCellEditor();
    void LayoutConnectPanel();
    // Stores every grid row's Connect and Visible flags (the first step of
    // "Close"); a row the store refuses is reported.
    void storeFlags();

    void FGridMulti_Click(int row, int column);

signals:
    // An address or port was typed for a roster row: the slot follows it.
    void addressEdited(QString id, QString remoteIp, quint16 remotePort);
    void closeClicked();
    // The store refused a write: what was not kept, and the engine's reason.
    void storeFailed(QString what, QString reason);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool findRow(int gridRow);
    // Writes the fields to the current row; on a refusal reports it and
    // shows the row as stored again. True when stored.
    bool writeRow(int gridRow, const QList<QPair<QString, QVariant>>& fields, const QString& what);
    void showStoredRow(int gridRow);
    void TextP_KeyUp();
    void moveRow(int delta);

    RecordSet& roster_;
    bool filling_ = false;
    QTableWidget* FGridMulti = nullptr;
    QLineEdit* TextP = nullptr;
    QPushButton* CmdOKConnect = nullptr;
};
