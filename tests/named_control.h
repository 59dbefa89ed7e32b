#pragma once
// A control found by its object name under `root`, the way outside checks
// find it; a missing control ends the run with the name.
#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T>
T* NamedControl(const QObject* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}
