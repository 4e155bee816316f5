// The REST request pipeline: address, query, body, token check, sending, reading the reply.
#include "AWSHelper.h"

#include "kit/DebugLog.h"

#include <QStringDecoder>
#include <QUrl>

namespace Velmora::CS {

namespace {

// The reply that takes the place of one that never came.
CloudKit::HttpResponse substituteReply()
{
    CloudKit::HttpResponse reply;
    reply.StatusCode = 408;
    reply.ReasonPhrase = QByteArrayLiteral("Request Timeout");
    reply.Headers = {
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")}};
    reply.Body = QByteArrayLiteral("{\"errorCode\":") + QByteArray::number(AWSHelper::NoReplyErrorCode) + '}';
    return reply;
}

// The charset parameter of a content type, without quotes; empty when there is none.
QByteArray charsetOf(QByteArrayView contentType)
{
    // The parameters follow the type, each after a ';'.
    for (qsizetype at = contentType.indexOf(';'); at >= 0;) {
        const qsizetype next = contentType.indexOf(';', at + 1);
        const QByteArrayView p =
            contentType.sliced(at + 1, (next < 0 ? contentType.size() : next) - at - 1).trimmed();
        at = next;
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.first(eq).trimmed().compare("charset", Qt::CaseInsensitive) != 0)
            continue;
        QByteArrayView value = p.sliced(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        return value.toByteArray();
    }
    return {};
}

// Unreserved characters stay, a blank is "+", every other UTF-8 byte is %XX (upper-case hex).
// Written into room made beforehand (three bytes per byte at most), not one append at a time.
void appendFormEncoded(QByteArray& out, const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    const qsizetype start = out.size();
    out.resize(start + 3 * utf8.size());
    char* d = out.data() + start;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            *d++ = char(c);
        } else if (c == ' ') {
            *d++ = '+';
        } else {
            *d++ = '%';
            *d++ = hex[c >> 4];
            *d++ = hex[c & 0xF];
        }
    }
    out.truncate(d - out.constData());
}

} // namespace

QString AWSHelper::EncodeQuery(const QueryParams& query)
{
    QByteArray out; // ASCII only
    for (const auto& [key, value] : query) {
        if (!out.isEmpty())
            out += '&';
        appendFormEncoded(out, key);
        out += '=';
        appendFormEncoded(out, value);
    }
    return QString::fromLatin1(out);
}

QString AWSHelper::SensorPathSegment(const QString& sensorId)
{
    if (sensorId.isEmpty())
        throw std::invalid_argument("no sensor id: the request was not sent");
    return QString::fromLatin1(QUrl::toPercentEncoding(sensorId));
}

QString AWSHelper::ReadBodyText(const CloudKit::HttpResponse& reply)
{
    QByteArrayView body = reply.Body;
    if (const auto bom = QStringConverter::encodingForData(body)) {
        QStringDecoder decoder(*bom); // skips the mark itself
        return decoder.decode(body);
    }
    const QByteArray charset = charsetOf(reply.Header(QByteArrayLiteral("content-type")));
    if (charset.isEmpty())
        return QString::fromUtf8(body);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        throw ReplyTextError("the reply's character set \"" + charset.toStdString() + "\" is not supported");
    return decoder.decode(body);
}

QCoro::Task<QString> AWSHelper::SendApiRequestAsync(QByteArray method, QString path, QString body,
                                                    QueryParams query)
{
    CloudKit::HttpRequest request;
    request.Method = std::move(method);
    if (!body.isEmpty()) {
        request.Body = body.toUtf8();
        request.Headers.append(
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")});
    }
    if (!query.isEmpty())
        path += QLatin1Char('?') + EncodeQuery(query);
    const QString address = ZEFRAHOST() + path;
    request.Url = QUrl(address, QUrl::StrictMode);
    if (!request.Url.isValid() || request.Url.isRelative())
        throw std::invalid_argument("BaseRequestApiAsync: no valid address can be formed from the path " +
                                    path.toStdString());

    // Token check: a renewal may replace the token set, so read it again afterwards.
    if (const std::shared_ptr<CS::Tokens> tokens = Tokens()) {
        co_await tokens->UpdateToken();
        const QByteArray idToken = Tokens()->IdTokenHeader();
        if (idToken.isNull())
            throw std::invalid_argument("BaseRequestApiAsync: the id token cannot be sent as a header value");
        request.Headers.append({QByteArrayLiteral("Authorization"), idToken});
    }

    CloudKit::HttpResponse reply;
    try {
        reply = co_await Send(std::move(request));
    } catch (const std::exception& e) {
        // No HTTP reply at all; a reply with any status is read below.
        Kit::DebugLog(QStringLiteral("BaseRequestApiAsync ") + QString::fromUtf8(e.what()));
        reply = substituteReply();
    }
    co_return ReadBodyText(reply);
}

} // namespace Velmora::CS
