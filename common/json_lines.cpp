#include "common/json_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>

JsonLines::JsonLines(const QByteArray& text) : s_(text)
{
    value(QString());
}

int JsonLines::line(const QString& path) const
{
    QString p = path;
    while (!p.isEmpty()) {
        if (auto it = lines_.find(p); it != lines_.end())
            return *it;
        const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('.')), p.lastIndexOf(QLatin1Char('[')));
        p = cut > 0 ? p.left(cut) : QString();
    }
    return 1;
}

void JsonLines::blanks()
{
    while (i_ < s_.size()) {
        const char c = s_[i_];
        if (c == '\n')
            ++line_;
        else if (c != ' ' && c != '\t' && c != '\r')
            break;
        ++i_;
    }
}

QString JsonLines::string()
{
    const qsizetype start = i_;
    ++i_; // opening quote
    while (i_ < s_.size() && s_[i_] != '"') {
        if (s_[i_] == '\\' && i_ + 1 < s_.size())
            ++i_;
        ++i_;
    }
    ++i_;
    // Decoded, so that "a" and "\u0061" are the same key, as for the reader.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + s_.mid(start, i_ - start) + "]");
    return doc.isArray() ? doc.array().at(0).toString() : QString();
}

void JsonLines::value(const QString& path)
{
    blanks();
    if (!lines_.contains(path))
        lines_.insert(path, line_);
    switch (at()) {
    case '{': object(path); break;
    case '[': array(path); break;
    case '"': string(); break;
    default:
        while (i_ < s_.size() && !QByteArray(",]} \t\r\n").contains(s_[i_]))
            ++i_;
    }
}

void JsonLines::object(const QString& path)
{
    ++i_;
    blanks();
    if (at() == '}') {
        ++i_;
        return;
    }
    QSet<QString> seen;
    while (i_ < s_.size()) {
        blanks();
        const int keyLine = line_;
        const QString key = string();
        const QString member = path.isEmpty() ? key : path + QLatin1Char('.') + key;
        if (seen.contains(key) && repeatedPath_.isEmpty()) {
            repeatedPath_ = member;
            repeatedLine_ = keyLine;
        }
        seen.insert(key);
        lines_.insert(member, keyLine);
        blanks();
        ++i_; // ':'
        value(member);
        blanks();
        if (at() == ',') {
            ++i_;
            continue;
        }
        ++i_; // '}'
        return;
    }
}

void JsonLines::array(const QString& path)
{
    ++i_;
    blanks();
    if (at() == ']') {
        ++i_;
        return;
    }
    for (int k = 0; i_ < s_.size(); ++k) {
        value(path + QStringLiteral("[%1]").arg(k));
        blanks();
        if (at() == ',') {
            ++i_;
            continue;
        }
        ++i_; // ']'
        return;
    }
}
