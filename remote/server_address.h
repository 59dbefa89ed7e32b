#pragma once
#include <QHostAddress>
#include <QString>
#include <optional>

// Where the command server listens: "[HOST:]PORT", the host an IPv4 or IPv6
// address or "localhost" (127.0.0.1 when left out), the port 1-65535 (0
// only for tests: any free port).
struct ServerAddress {
    QHostAddress host = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0;
    QString text() const; // "127.0.0.1:5025"
};
inline constexpr quint16 DefaultScpiPort = 5025;

// Nothing when the text is not of that form.
std::optional<ServerAddress> ParseServerAddress(const QString& text, bool allowAnyPort = false);

// Only a loopback address keeps the server on this machine; any other
// binding needs a token.
bool IsLoopbackOnly(const QHostAddress& host);
