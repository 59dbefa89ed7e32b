#include "web/http_request.h"

namespace {

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool IsToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// A comma-separated header value lists `word` (any case).
bool ListsWord(const QByteArray& value, const char* word)
{
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers)
        if (n == name)
            return v;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first == name)
            return true;
    return false;
}

bool HttpRequest::keepAlive() const
{
    const QByteArray connection = header("connection");
    if (minorVersion >= 1)
        return !ListsWord(connection, "close");
    return ListsWord(connection, "keep-alive");
}

bool HttpRequest::isWebSocketUpgrade() const
{
    return method == "GET" && ListsWord(header("upgrade"), "websocket") && ListsWord(header("connection"), "upgrade");
}

qint64 HttpRequest::contentLength() const
{
    qint64 length = -1;
    int seen = 0;
    for (const auto& [n, v] : headers) {
        if (n != "content-length")
            continue;
        // Digits only: "+5", " 5 5" or two different lengths smuggle.
        if (v.isEmpty() || v.size() > 18)
            return -1;
        for (char c : v)
            if (c < '0' || c > '9')
                return -1;
        const qint64 value = v.toLongLong();
        if (seen++ && value != length)
            return -1;
        length = value;
    }
    return seen ? length : 0;
}

HeadParse ParseRequestHead(const QByteArray& data, const HttpLimits& limits, HttpRequest& out)
{
    HeadParse result;
    // Blank lines before a request are allowed (a client's stray CRLF after
    // a body).
    qsizetype start = 0;
    while (start + 1 < data.size() && data[start] == '\r' && data[start + 1] == '\n')
        start += 2;
    const qsizetype end = data.indexOf("\r\n\r\n", start);
    if (end < 0) {
        if (data.size() > limits.maxHeadBytes) {
            result.status = HeadParse::Bad;
            // A request line alone that long is a too-long URI.
            result.httpStatus = data.indexOf("\r\n", start) < 0 ? 414 : 431;
        }
        return result;
    }
    if (end + 4 > limits.maxHeadBytes) {
        result.status = HeadParse::Bad;
        result.httpStatus = 431;
        return result;
    }
    auto bad = [&result](int status) {
        result.status = HeadParse::Bad;
        result.httpStatus = status;
        return result;
    };
    const QByteArray head = data.mid(start, end - start);
    // NUL or a bare CR/LF inside the head is never a valid request.
    if (head.contains('\0'))
        return bad(400);
    const QList<QByteArray> lines = head.split('\n');
    for (const QByteArray& line : lines)
        if (!line.endsWith('\r') && &line != &lines.back())
            return bad(400);
    QByteArray requestLine = lines.front();
    if (requestLine.endsWith('\r'))
        requestLine.chop(1);
    if (requestLine.contains('\r'))
        return bad(400);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !IsToken(parts[0]) || parts[1].isEmpty())
        return bad(400);
    const QByteArray& version = parts[2];
    if (version == "HTTP/1.1")
        out.minorVersion = 1;
    else if (version == "HTTP/1.0")
        out.minorVersion = 0;
    else if (version.startsWith("HTTP/"))
        return bad(505);
    else
        return bad(400);
    out.method = parts[0];
    out.target = parts[1];
    // Origin form only: "/path?query". No absolute URLs, no "*".
    if (!out.target.startsWith('/'))
        return bad(400);
    for (char c : out.target)
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f)
            return bad(400);
    const qsizetype q = out.target.indexOf('?');
    out.path = q < 0 ? out.target : out.target.left(q);
    out.query = q < 0 ? QByteArray() : out.target.mid(q + 1);
    if (const qsizetype hash = out.query.indexOf('#'); hash >= 0)
        out.query.truncate(hash);
    out.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.contains('\r'))
            return bad(400);
        // Folded continuation lines are obsolete and a smuggling vector.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return bad(400);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return bad(400);
        const QByteArray name = line.left(colon).toLower();
        if (!IsToken(name))
            return bad(400);
        if (out.headers.size() >= limits.maxHeaders)
            return bad(431);
        out.headers.append({name, line.mid(colon + 1).trimmed()});
    }
    if (out.minorVersion == 1 && !out.hasHeader("host"))
        return bad(400);
    // Request bodies come with a length; chunked ones are not taken.
    if (out.hasHeader("transfer-encoding"))
        return bad(501);
    if (out.contentLength() < 0)
        return bad(400);
    result.status = HeadParse::Complete;
    result.length = end + 4;
    return result;
}
