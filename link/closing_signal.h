#pragma once
#include <QObject>

// A console's closing signal. The main window sets it when the console's menu
// entry is enabled again (the console is asked to go away); every wait of
// that console ends as soon as it is set.
class ClosingSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isSet() const { return set_; }
    void set(bool closing)
    {
        if (closing == set_)
            return;
        set_ = closing;
        if (set_)
            emit raised();
    }

signals:
    // Emitted once each time the signal goes from clear to set.
    void raised();

private:
    bool set_ = false;
};
