#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QSize SizeForScreen(const QWidget* widget, QSize wanted)
{
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QSize free = screen->availableGeometry().size();
    // Some room for the window manager's frame and a panel.
    const QSize room(std::max(200, free.width() - 16), std::max(150, free.height() - 48));
    return wanted.boundedTo(room).expandedTo(QSize(200, 150));
}

QRect SubWindowGeometry(QSize room, QSize wanted)
{
    return QRect(QPoint(0, 0), wanted.boundedTo(room));
}

void PlaceInArea(QMdiSubWindow* window, QSize wanted)
{
    if (!window || !window->mdiArea())
        return;
    window->setGeometry(SubWindowGeometry(window->mdiArea()->viewport()->size(), wanted));
}

QRect WindowOverOwner(QRect owner, QSize wanted)
{
    const QSize size = wanted.boundedTo(owner.size());
    QRect r(QPoint(0, 0), size);
    r.moveCenter(owner.center());
    return r;
}

void PlaceOverOwner(QWidget* window, const QWidget* owner, QSize wanted)
{
    if (!window)
        return;
    if (!owner) {
        window->resize(SizeForScreen(window, wanted));
        return;
    }
    window->setGeometry(WindowOverOwner(owner->frameGeometry(), SizeForScreen(owner, wanted)));
}
