#include "web/web_live.h"

#include <QWebSocket>

LiveClients::LiveClients(qint64 maxBacklogBytes, int maxBacklogMessages, QObject* parent)
    : QObject(parent), maxBytes_(maxBacklogBytes), maxMessages_(maxBacklogMessages)
{
}

LiveClients::~LiveClients()
{
    for (const Client& c : std::as_const(clients_)) {
        disconnect(c.socket, nullptr, this, nullptr);
        c.socket->abort();
        delete c.socket;
    }
}

void LiveClients::add(QWebSocket* socket)
{
    socket->setParent(this);
    // The pages send nothing on the socket: a client's message is small.
    socket->setMaxAllowedIncomingFrameSize(4096);
    socket->setMaxAllowedIncomingMessageSize(4096);
    clients_.append(Client{socket, 0});
    emit countChanged(count());
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { remove(socket); });
    connect(socket, &QWebSocket::bytesWritten, this, [this, socket] {
        if (socket->bytesToWrite() > 0)
            return;
        for (Client& c : clients_)
            if (c.socket == socket)
                c.unsent = 0;
    });
}

void LiveClients::remove(QWebSocket* socket)
{
    for (qsizetype i = 0; i < clients_.size(); ++i)
        if (clients_[i].socket == socket) {
            clients_.removeAt(i);
            disconnect(socket, nullptr, this, nullptr);
            socket->deleteLater();
            emit countChanged(count());
            return;
        }
}

void LiveClients::send(const QByteArray& message)
{
    if (clients_.isEmpty())
        return;
    const QString text = QString::fromUtf8(message);
    QList<QWebSocket*> slow;
    for (Client& c : clients_) {
        if (c.socket->bytesToWrite() > maxBytes_ || c.unsent >= maxMessages_) {
            slow << c.socket;
            continue;
        }
        c.socket->sendTextMessage(text);
        ++c.unsent;
    }
    for (QWebSocket* s : slow) {
        qWarning("web: live client %s dropped: %lld bytes waiting (it reads too slowly)",
                 qPrintable(s->peerAddress().toString()), (long long)s->bytesToWrite());
        remove(s);
        s->abort();
        emit dropped();
    }
}
