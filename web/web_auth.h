#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <optional>

#include "web/http_request.h"

// The web server's token rules: with a token every API request carries it
// (Authorization: Bearer) or a session cookie got from a login with it.
// Failed attempts are counted per client address; a client with too many
// in a minute is refused for a minute, whatever it sends.
class WebAuth {
public:
    explicit WebAuth(QString token);

    bool required() const { return !token_.isEmpty(); }
    // Who the request is in the name of ("web", or the login's name);
    // nothing when a token is required and the request lacks it.
    std::optional<QString> user(const HttpRequest& request) const;
    // The request shows a token or a session (right or wrong).
    static bool presentsCredentials(const HttpRequest& request);
    // A new session for the right token, its cookie value; empty otherwise.
    QByteArray login(const QByteArray& token, const QString& name, qint64 nowMs);
    void logout(const HttpRequest& request);

    bool blocked(const QHostAddress& client, qint64 nowMs) const;
    void recordFailure(const QHostAddress& client, qint64 nowMs);

    // Compares without leaking where the texts differ.
    static bool SameSecret(const QByteArray& a, const QByteArray& b);
    // The session cookie's value in the request; empty when none.
    static QByteArray SessionCookie(const HttpRequest& request);
    // A login name as it may be recorded: letters, digits, '.', '_', '-',
    // up to 32; empty for anything else.
    static QString CleanName(const QString& name);

    static constexpr int MaxFailures = 5;
    static constexpr qint64 FailureWindowMs = 60 * 1000;
    static constexpr qint64 BlockMs = 60 * 1000;
    static constexpr int MaxSessions = 1000;
    static constexpr qint64 SessionMs = 12 * 3600 * 1000;

private:
    struct Session {
        QString name;
        qint64 expiresMs = 0;
    };
    struct Failures {
        int count = 0;
        qint64 windowStartMs = 0;
        qint64 blockedUntilMs = 0;
    };
    void forgetOld(qint64 nowMs);

    QByteArray token_;
    QHash<QByteArray, Session> sessions_;
    QHash<QString, Failures> failures_;
};
