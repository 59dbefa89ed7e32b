#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

// Where the members and elements of a JSON text (one that QJsonDocument has
// already accepted) stand: "steps[2].hold_s" -> the line of its key, so a
// refusal can point at the line. Also finds the first key repeated within one
// object, which QJsonDocument keeps one of in silence.
class JsonLines {
public:
    explicit JsonLines(const QByteArray& text);

    // The line of `path`; a path without a line of its own takes its nearest
    // parent's, and 1 when none has one.
    int line(const QString& path) const;
    // The first repeated key as a path ("steps[1].voltage"), empty when none.
    QString repeatedPath() const { return repeatedPath_; }
    int repeatedLine() const { return repeatedLine_; }

private:
    char at() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void blanks();
    QString string();
    void value(const QString& path);
    void object(const QString& path);
    void array(const QString& path);

    const QByteArray s_;
    qsizetype i_ = 0;
    int line_ = 1;
    QHash<QString, int> lines_;
    QString repeatedPath_;
    int repeatedLine_ = 0;
};
