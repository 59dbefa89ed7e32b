#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// The program's own files a page path names: "/" the supply tiles,
// "/supply/<name>" the supply page, "/alarms", "/static/<file>" (and
// "/static/vendor/<file>"). Nothing for any other path, and for every
// path that could climb out of them: "..", any percent-encoding, a
// backslash, a NUL, an empty or hidden name.
struct StaticFile {
    QString resource;           // ":/web/index.html"
    bool vendorChart = false;   // Chart.js, from the system's package
};
std::optional<StaticFile> StaticFileFor(const QByteArray& path);

// The Content-Type of a file by its extension.
QByteArray ContentTypeFor(const QString& fileName);

// The files' contents, read once.
class StaticFiles {
public:
    explicit StaticFiles(QString chartJsPath);
    // The file's bytes; nothing when it is not there.
    std::optional<QByteArray> read(const StaticFile& file);
    const QString& chartJsPath() const { return chartJsPath_; }

private:
    QString chartJsPath_;
    QHash<QString, QByteArray> cache_;
};
