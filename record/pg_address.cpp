#include "record/pg_address.h"

#include <QUrl>
#include <QUrlQuery>

PgAddress ParsePgAddress(const QString& url)
{
    PgAddress a;
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("postgresql") && u.scheme() != QLatin1String("postgres")))
        return a;
    a.user = u.userName();
    a.password = u.password();
    a.host = u.host();
    a.port = u.port(5432);
    a.database = u.path().mid(1);
    // Options of the driver, "key=value;key=value" (sslmode=require, ...).
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(u).queryItems(QUrl::FullyDecoded))
        options << key + QLatin1Char('=') + value;
    a.options = options.join(QLatin1Char(';'));
    a.valid = !a.host.isEmpty() && !a.database.isEmpty() && !a.database.contains(QLatin1Char('/'));
    return a;
}

QString PgAddress::shown() const
{
    return QStringLiteral("postgresql://%1%2%3:%4/%5")
        .arg(user, user.isEmpty() ? QString() : QStringLiteral("@"), host)
        .arg(port)
        .arg(database);
}
