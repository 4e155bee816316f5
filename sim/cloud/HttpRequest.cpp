#include "Http.h"

namespace LocalCloud {

namespace {
constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;
}

int parseRequestHead(const QByteArray& head, HttpRequest& req, qint64& bodyLength, bool& keepAlive)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || first[0].isEmpty() ||
        !first[1].startsWith('/'))
        return 400;
    req.method = first[0];
    req.target = first[1];
    const int q = req.target.indexOf('?');
    req.path = q < 0 ? req.target : req.target.left(q);
    req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return 400;
        req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (req.hasHeader("transfer-encoding"))
        return 411;
    // Lengths that disagree would let this server and a proxy in front of it split the stream
    // into different requests.
    bodyLength = -1;
    for (const auto& h : req.headers) {
        if (h.first.toLower() != "content-length")
            continue;
        for (const QByteArray& part : h.second.split(',')) {
            bool ok = false;
            const qint64 length = part.trimmed().toLongLong(&ok);
            if (!ok || length < 0 || (bodyLength >= 0 && length != bodyLength))
                return 400;
            bodyLength = length;
        }
    }
    if (bodyLength > kMaxBodyBytes)
        return 413;
    bodyLength = qMax<qint64>(bodyLength, 0);
    const QByteArray connection = req.header("connection").toLower();
    keepAlive = first[2] == "HTTP/1.0" ? connection == "keep-alive" : connection != "close";
    return 0;
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers)
        if (h.first.toLower() == lower)
            return h.second;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers)
        if (h.first.toLower() == lower)
            return true;
    return false;
}

QString HttpRequest::queryValue(const QString& key, bool* present) const
{
    if (present)
        *present = false;
    for (const QByteArray& part : query.split('&')) {
        const int eq = part.indexOf('=');
        QByteArray k = eq < 0 ? part : part.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : part.mid(eq + 1);
        k.replace('+', ' ');
        v.replace('+', ' ');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(k)) == key) {
            if (present)
                *present = true;
            return QString::fromUtf8(QByteArray::fromPercentEncoding(v));
        }
    }
    return {};
}

QString HttpRequest::decodedPath() const
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path));
}

} // namespace LocalCloud
