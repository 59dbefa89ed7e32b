#include "web/web_auth.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include "common/bench_events.h"

namespace {
// The bound of the failure table: a flood from many addresses cannot grow it.
constexpr int kMaxTrackedClients = 10000;
} // namespace

WebAuth::WebAuth(QString token) : token_(token.toUtf8()) {}

bool WebAuth::SameSecret(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer is looked at whatever the contents.
    const qsizetype n = qMax(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned y = i < b.size() ? uchar(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

QByteArray WebAuth::SessionCookie(const HttpRequest& request)
{
    for (const auto& [name, value] : request.headers) {
        if (name != "cookie")
            continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray p = part.trimmed();
            if (p.startsWith("krn_session="))
                return p.mid(12);
        }
    }
    return {};
}

bool WebAuth::presentsCredentials(const HttpRequest& request)
{
    return request.hasHeader("authorization") || !SessionCookie(request).isEmpty();
}

QString WebAuth::CleanName(const QString& name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9._-]{1,32}$"));
    return valid.match(name).hasMatch() ? name : QString();
}

std::optional<QString> WebAuth::user(const HttpRequest& request) const
{
    if (!required())
        return QStringLiteral("web");
    const QByteArray authorization = request.header("authorization");
    if (authorization.startsWith("Bearer ") && SameSecret(authorization.mid(7).trimmed(), token_))
        return QStringLiteral("web");
    const QByteArray cookie = SessionCookie(request);
    if (!cookie.isEmpty()) {
        const auto it = sessions_.constFind(cookie);
        if (it != sessions_.constEnd() && it->expiresMs > BenchNowMs())
            return it->name.isEmpty() ? QStringLiteral("web") : it->name;
    }
    return std::nullopt;
}

QByteArray WebAuth::login(const QByteArray& token, const QString& name, qint64 nowMs)
{
    if (!SameSecret(token, token_) || !required())
        return {};
    forgetOld(nowMs);
    if (sessions_.size() >= MaxSessions) {
        // The session nearest its end makes room.
        auto oldest = sessions_.begin();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->expiresMs < oldest->expiresMs)
                oldest = it;
        sessions_.erase(oldest);
    }
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray id = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    sessions_.insert(id, Session{CleanName(name), nowMs + SessionMs});
    return id;
}

void WebAuth::logout(const HttpRequest& request)
{
    sessions_.remove(SessionCookie(request));
}

bool WebAuth::blocked(const QHostAddress& client, qint64 nowMs) const
{
    const auto it = failures_.constFind(client.toString());
    return it != failures_.constEnd() && it->blockedUntilMs > nowMs;
}

void WebAuth::recordFailure(const QHostAddress& client, qint64 nowMs)
{
    if (failures_.size() >= kMaxTrackedClients)
        forgetOld(nowMs);
    Failures& f = failures_[client.toString()];
    if (nowMs - f.windowStartMs > FailureWindowMs) {
        f.count = 0;
        f.windowStartMs = nowMs;
    }
    if (++f.count >= MaxFailures)
        f.blockedUntilMs = nowMs + BlockMs;
}

void WebAuth::forgetOld(qint64 nowMs)
{
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = it->expiresMs <= nowMs ? sessions_.erase(it) : std::next(it);
    for (auto it = failures_.begin(); it != failures_.end();)
        it = (it->blockedUntilMs <= nowMs && nowMs - it->windowStartMs > FailureWindowMs) ? failures_.erase(it)
                                                                                            : std::next(it);
    // Still full (a flood of addresses at once): the table starts again
    // rather than growing.
    if (failures_.size() >= kMaxTrackedClients)
        failures_.clear();
}
