// The REST request pipeline: address, query, body, token check, sending, reading the reply.
#include "AWSHelper.h"

#include "kit/DebugLog.h"

#include <QStringDecoder>
#include <QUrl>

namespace Velmora::CS {

namespace {

// A header value that the HTTP layer cannot carry (line breaks would start a header of their own).
bool isHeaderValue(const QString& value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() > 0xff)
            return false;
    return true;
}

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
QByteArray charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = p.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Unreserved characters stay, a blank is "+", every other UTF-8 byte is %XX (upper-case hex).
void appendFormEncoded(QString& out, const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += QLatin1Char(char(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
}

} // namespace

QString AWSHelper::EncodeQuery(const QueryParams& query)
{
    QString out;
    for (const auto& [key, value] : query) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        appendFormEncoded(out, key);
        out += QLatin1Char('=');
        appendFormEncoded(out, value);
    }
    return out;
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
        const QString idToken = Tokens()->id_token();
        if (!isHeaderValue(idToken))
            throw std::invalid_argument("BaseRequestApiAsync: the id token cannot be sent as a header value");
        request.Headers.append({QByteArrayLiteral("Authorization"), idToken.toLatin1()});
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
