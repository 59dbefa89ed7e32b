#include "web/web_static.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Chart.js is some hundred KiB; a file far beyond that is not it.
constexpr qint64 kMaxVendorFile = 4 * 1024 * 1024;
} // namespace

std::optional<StaticFile> StaticFileFor(const QByteArray& path)
{
    // A file name: no dot first (no "..", no hidden files), nothing that
    // needs encoding.
    static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,99}$"));
    static const QRegularExpression supplyName(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"));
    if (path.contains('%') || path.contains('\\') || path.contains('\0') || path.contains(".."))
        return std::nullopt;
    if (path == "/")
        return StaticFile{QStringLiteral(":/web/index.html")};
    if (path == "/alarms")
        return StaticFile{QStringLiteral(":/web/alarms.html")};
    const QString text = QString::fromLatin1(path);
    if (text.startsWith(QLatin1String("/supply/"))) {
        if (!supplyName.match(text.mid(8)).hasMatch())
            return std::nullopt;
        return StaticFile{QStringLiteral(":/web/supply.html")};
    }
    if (!text.startsWith(QLatin1String("/static/")))
        return std::nullopt;
    QString rest = text.mid(8);
    QString folder;
    if (rest.startsWith(QLatin1String("vendor/"))) {
        folder = QStringLiteral("vendor/");
        rest = rest.mid(7);
    }
    if (!fileName.match(rest).hasMatch())
        return std::nullopt;
    if (folder == QLatin1String("vendor/") && rest == QLatin1String("chart.js"))
        return StaticFile{QString(), true};
    return StaticFile{QStringLiteral(":/web/") + folder + rest};
}

QByteArray ContentTypeFor(const QString& fileName)
{
    const QString ext = fileName.section(QLatin1Char('.'), -1).toLower();
    if (ext == QLatin1String("html"))
        return "text/html; charset=utf-8";
    if (ext == QLatin1String("css"))
        return "text/css; charset=utf-8";
    if (ext == QLatin1String("js") || ext == QLatin1String("mjs"))
        return "text/javascript; charset=utf-8";
    if (ext == QLatin1String("json"))
        return "application/json";
    if (ext == QLatin1String("svg"))
        return "image/svg+xml";
    if (ext == QLatin1String("png"))
        return "image/png";
    if (ext == QLatin1String("ico"))
        return "image/x-icon";
    if (ext == QLatin1String("txt"))
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

StaticFiles::StaticFiles(QString chartJsPath) : chartJsPath_(std::move(chartJsPath)) {}

std::optional<QByteArray> StaticFiles::read(const StaticFile& file)
{
    const QString key = file.vendorChart ? QStringLiteral("vendor:chart.js") : file.resource;
    if (const auto it = cache_.constFind(key); it != cache_.constEnd())
        return *it;
    QFile f(file.vendorChart ? chartJsPath_ : file.resource);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxVendorFile)
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    // The system's file may be installed later: only what was found is kept.
    cache_.insert(key, bytes);
    return bytes;
}
