#pragma once
#include <QList>
#include <QObject>

class QWebSocket;

// The live stream's clients: every message goes to each, in order. A
// client that reads so slowly that its backlog passes a bound is closed
// (and logged) before it can make the server hold more.
class LiveClients : public QObject {
    Q_OBJECT
public:
    LiveClients(qint64 maxBacklogBytes, int maxBacklogMessages, QObject* parent = nullptr);
    ~LiveClients() override;

    // Takes the socket over.
    void add(QWebSocket* socket);
    void send(const QByteArray& message);
    int count() const { return int(clients_.size()); }

signals:
    void dropped();
    void countChanged(int clients);

private:
    struct Client {
        QWebSocket* socket = nullptr;
        int unsent = 0; // messages sent since its backlog was last empty
    };
    void remove(QWebSocket* socket);

    qint64 maxBytes_;
    int maxMessages_;
    QList<Client> clients_;
};
