#pragma once
#include <QDialog>

class QLineEdit;
class QRadioButton;

// "Port Setup": edits the working mode and the supply's address and port, the
// same link settings as the single-supply console's "PC Interface" frame,
// and the multi-supply console's local port.
class SetCommFrm : public QDialog {
    Q_OBJECT
public:
    struct Values {
        int linkMode = 1;          // 0 serial ("USB Port "), 1 Ethernet
        QString remoteIp;
        QString remotePort = QStringLiteral("4001");
        // The multi-supply console's own UDP port (0: any free port).
        QString multiLocalPort = QStringLiteral("4001");
    };

    // `defaults` is what "Default" fills in.
    SetCommFrm(const Values& current, const Values& defaults, QWidget* parent = nullptr);

    Values values() const;

    // Checks the entered values; returns an empty text when they are usable,
    // otherwise the message to show the operator.
    static QString validate(const Values& v);

private:
    void Default_Click();
    void OK_Click();
    void show(const Values& v);

    Values defaults_;
    QRadioButton* optEthernet_ = nullptr;
    QRadioButton* optUsb_ = nullptr;
    QLineEdit* txtIp_ = nullptr;
    QLineEdit* txtPort_ = nullptr;
    QLineEdit* txtMultiLocalPort_ = nullptr;
};
