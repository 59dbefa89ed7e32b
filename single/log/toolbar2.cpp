#include "single/log/toolbar2.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>

namespace {
QString buttonName(int index)
{
    return QStringLiteral("Toolbar2(%1)").arg(index);
}
} // namespace

QToolBar* BuildToolbar2(QWidget* parent)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(QStringLiteral("Toolbar2"));
    QStyle* style = toolbar->style();
    struct Button {
        QStyle::StandardPixmap icon;
        const char* tip;
        bool enabled;
    };
    const Button buttons[Toolbar2Buttons] = {
        {QStyle::SP_DialogSaveButton, "Save a file of csv type", true},
        {QStyle::SP_DialogOpenButton, "Open a file of csv type", true},
        {QStyle::SP_FileDialogDetailedView, "", false},
        {QStyle::SP_DriveHDIcon, "Save Tabel", false},
        {QStyle::SP_TrashIcon, "Delete for Tabel", false},
        {QStyle::SP_FileDialogContentsView, "Print Tabel", false},
    };
    for (int i = 0; i < Toolbar2Buttons; ++i) {
        const Button& b = buttons[i];
        QAction* action = toolbar->addAction(style->standardIcon(b.icon), QString::fromLatin1(b.tip));
        action->setObjectName(buttonName(i + 1));
        action->setToolTip(QString::fromLatin1(b.tip));
        action->setEnabled(b.enabled);
        if (QWidget* w = toolbar->widgetForAction(action))
            w->setObjectName(buttonName(i + 1));
    }
    return toolbar;
}

QAction* Toolbar2Button(QToolBar* toolbar, int index)
{
    if (!toolbar)
        return nullptr;
    return toolbar->findChild<QAction*>(buttonName(index), Qt::FindDirectChildrenOnly);
}
