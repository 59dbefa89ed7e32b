#pragma once
#include <QObject>
#include <QString>

// A console's reply buffer: the payload of the latest datagram from its supply.
// A new datagram replaces what was there; the exchange reads it and empties it.
class ReplyBuffer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &text() const { return text_; }
    int length() const { return int(text_.size()); }
    void replace(const QString &text)
    {
        text_ = text;
        emit replaced();
    }
    void clear() { text_.clear(); }

signals:
    // Emitted from inside the socket's read handler: connect waiters with a
    // queued connection so they never run inside that handler.
    void replaced();

private:
    QString text_;
};
