#include "app/setcommfrm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/prompter.h"

SetCommFrm::SetCommFrm(const Values& current, const Values& defaults, QWidget* parent)
    : QDialog(parent), defaults_(defaults)
{
    setObjectName(QStringLiteral("SetCommFrm"));
    setWindowTitle(QStringLiteral("Port Setup"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Working Mode:"), this), 0, 0);
    optEthernet_ = new QRadioButton(QStringLiteral("Ethernet"), this);
    optEthernet_->setObjectName(QStringLiteral("OptEthernet"));
    optUsb_ = new QRadioButton(QStringLiteral("USB Port "), this);
    optUsb_->setObjectName(QStringLiteral("OptUsb"));
    auto* group = new QButtonGroup(this);
    group->addButton(optEthernet_);
    group->addButton(optUsb_);
    grid->addWidget(optEthernet_, 0, 1);
    grid->addWidget(optUsb_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("IP Address:"), this), 1, 0);
    txtIp_ = new QLineEdit(this);
    txtIp_->setObjectName(QStringLiteral("TxtIP"));
    grid->addWidget(txtIp_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Port :"), this), 2, 0);
    txtPort_ = new QLineEdit(this);
    txtPort_->setObjectName(QStringLiteral("TxtPort"));
    grid->addWidget(txtPort_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Multi Local Port :"), this), 3, 0);
    txtMultiLocalPort_ = new QLineEdit(this);
    txtMultiLocalPort_->setObjectName(QStringLiteral("TxtMultiLocalPort"));
    txtMultiLocalPort_->setToolTip(QStringLiteral("The multi-supply console's own UDP port, used from its next "
                                                  "open (0: any free port)"));
    grid->addWidget(txtMultiLocalPort_, 3, 1, 1, 2);

    auto* buttons = new QHBoxLayout;
    auto* cmdDefault = new QPushButton(QStringLiteral("Default"), this);
    cmdDefault->setObjectName(QStringLiteral("CmdDefault"));
    auto* cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("CmdOK"));
    cmdOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cmdDefault);
    buttons->addWidget(cmdOk);
    grid->addLayout(buttons, 4, 0, 1, 3);

    connect(cmdDefault, &QPushButton::clicked, this, &SetCommFrm::Default_Click);
    connect(cmdOk, &QPushButton::clicked, this, &SetCommFrm::OK_Click);
    show(current);
}

void SetCommFrm::show(const Values& v)
{
    optEthernet_->setChecked(v.linkMode != 0);
    optUsb_->setChecked(v.linkMode == 0);
    txtIp_->setText(v.remoteIp);
    txtPort_->setText(v.remotePort);
    txtMultiLocalPort_->setText(v.multiLocalPort);
}

SetCommFrm::Values SetCommFrm::values() const
{
    Values v;
    v.linkMode = optUsb_->isChecked() ? 0 : 1;
    v.remoteIp = txtIp_->text().trimmed();
    v.remotePort = txtPort_->text().trimmed();
    v.multiLocalPort = txtMultiLocalPort_->text().trimmed();
    return v;
}

QString SetCommFrm::validate(const Values& v)
{
    QHostAddress address;
    if (!address.setAddress(v.remoteIp) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("\"%1\" is not an IPv4 address.").arg(v.remoteIp);
    bool ok = false;
    const int port = v.remotePort.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return QStringLiteral("\"%1\" is not a port number (1 to 65535).").arg(v.remotePort);
    const int local = v.multiLocalPort.toInt(&ok);
    if (!ok || local < 0 || local > 65535)
        return QStringLiteral("\"%1\" is not a local port number (0 to 65535; 0: any free port).")
            .arg(v.multiLocalPort);
    return QString();
}

void SetCommFrm::Default_Click()
{
    show(defaults_);
}

void SetCommFrm::OK_Click()
{
    const QString problem = validate(values());
    if (!problem.isEmpty()) {
        Prompter::current().notice(this, problem);
        return;
    }
    accept();
}
