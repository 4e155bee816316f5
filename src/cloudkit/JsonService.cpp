/*
 * Makes one JSON POST from a JsonCall and turns the answer into a JsonReply or an exception. The
 * body and headers are complete before signing, then the request goes out through this thread's
 * shared HttpClient. A status outside 200 to 299 passes through ErrorFromReply and is logged and
 * thrown; a 2xx body is parsed into the result.
 */
#include "JsonService.h"

#include "SigV4.h"
#include "kit/DebugLog.h"

#include <QJsonDocument>

namespace Velmora::CloudKit::Detail {

ServiceError ErrorFromReply(const HttpResponse& reply)
{
    // A body that is not a JSON object gives an empty object here, so the lookups below find
    // nothing and the headers and status still make an error.
    const QJsonObject body = QJsonDocument::fromJson(reply.Body).object();
    QString code = body.value(QStringLiteral("__type")).toString();
    if (code.isEmpty())
        code = body.value(QStringLiteral("code")).toString();
    if (code.contains(QLatin1Char('#')))
        code = code.section(QLatin1Char('#'), -1);
    if (code.isEmpty())
        code = QString::fromUtf8(reply.Header("x-amzn-ErrorType")).section(QLatin1Char(':'), 0, 0).trimmed();
    QString message = body.value(QStringLiteral("message")).toString();
    if (message.isEmpty())
        message = body.value(QStringLiteral("Message")).toString();
    // The reason phrase stands in only when neither a code nor a message was found; a code alone
    // leaves the message empty.
    if (code.isEmpty() && message.isEmpty())
        message = QString::fromUtf8(reply.ReasonPhrase);
    return ServiceError(code, message, reply.StatusCode, QString::fromUtf8(reply.Header("x-amzn-RequestId")));
}

QCoro::Task<JsonReply> CallJsonService(JsonCall call)
{
    // Only for the log and error texts: "Service.SignUp" gives "SignUp".
    const QString operation = call.Target.section(QLatin1Char('.'), -1);
    HttpRequest request;
    request.Method = "POST";
    request.Url = call.Endpoint;
    request.Body = QJsonDocument(call.Body).toJson(QJsonDocument::Compact);
    request.Headers = {{"content-type", "application/x-amz-json-1.1"},
                       {"x-amz-target", call.Target.toUtf8()}};
    // Signing comes after the body and headers are set because the signature covers both.
    if (call.Credentials && !call.Credentials->IsAnonymous()) {
        const ImmutableCredentials credentials = co_await call.Credentials->GetCredentialsAsync();
        SigV4Signer::Sign(request, credentials, call.Region, call.SigningService);
    }
    const HttpResponse reply = co_await HttpClient::Shared().SendAsync(std::move(request));
    if (reply.StatusCode < 200 || reply.StatusCode > 299) {
        ServiceError error = ErrorFromReply(reply);
        const QString name = error.ErrorCode().isEmpty() ? QStringLiteral("HTTP %1").arg(error.StatusCode())
                                                         : error.ErrorCode();
        Kit::DebugLog(operation + QStringLiteral("/errorCode=") + name);
        throw error;
    }
    JsonReply out;
    out.StatusCode = reply.StatusCode;
    out.RequestId = QString::fromUtf8(reply.Header("x-amzn-RequestId"));
    // An empty or blank 2xx body counts as success and leaves Body empty.
    if (!reply.Body.trimmed().isEmpty()) {
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(reply.Body, &parse);
        if (parse.error != QJsonParseError::NoError || !doc.isObject())
            throw MalformedReplyError(operation + QStringLiteral(": the reply is not a JSON object"));
        out.Body = doc.object();
    }
    co_return out;
}

} // namespace Velmora::CloudKit::Detail
