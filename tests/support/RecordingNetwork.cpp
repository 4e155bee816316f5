/*
 * Puts a coroutine in place of AWSHelper's sender: each request is stored, matched against the
 * rules by method and path suffix, and answered on a later event loop turn. Matching and rule
 * counting happen when the request is sent, before the reply's delay. Separately, a message
 * handler gathers diagnostic lines into buffers shared by the whole process, so only one
 * DiagnosticCapture may live at a time.
 */
#include "RecordingNetwork.h"

#include <QCoroTimer>
#include <QTimer>

#include <QJsonDocument>
#include <mutex>

namespace Velmora::Testing {

namespace {

// Takes the reply by value: the coroutine's frame keeps its own copy after the rule it came from
// is gone.
QCoro::Task<CloudKit::HttpResponse> reply(CannedReply canned)
{
    // Answered on a later turn of the event loop, as a real network is: a caller never finds its
    // request already done before it has suspended.
    QTimer turn;
    turn.setSingleShot(true);
    // Fires only once the event loop runs, so a test that blocks without spinning it gets no
    // reply.
    turn.start(0);
    auto waiting = qCoro(turn).waitForTimeout();
    co_await std::move(waiting);
    if (canned.noReply)
        throw CloudKit::HttpRequestError(QNetworkReply::RemoteHostClosedError,
                                         QStringLiteral("Connection closed (canned)"));
    CloudKit::HttpResponse r;
    r.StatusCode = canned.status;
    if (!canned.contentType.isEmpty())
        r.Headers.append({QByteArrayLiteral("Content-Type"), canned.contentType});
    r.Body = canned.body;
    co_return r;
}

// Qt may call the handler from any thread, hence the lock around the lines.
std::mutex linesMutex;
QStringList capturedLines;
QtMessageHandler chained = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category) == "velmora.debug") {
        std::lock_guard lock(linesMutex);
        capturedLines.append(message);
    }
    // Runs after the lock is released, so a chained handler that logs again does not deadlock.
    if (chained)
        chained(type, context, message);
}

} // namespace

CannedReply CannedReply::Json(const QJsonObject& object, int status)
{
    CannedReply r;
    r.status = status;
    r.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return r;
}

CannedReply CannedReply::NoReply()
{
    CannedReply r;
    r.noReply = true;
    return r;
}

RecordingNetwork::RecordingNetwork()
{
    fallback_ = CannedReply::Json({{QStringLiteral("message"), QStringLiteral("no canned reply")}}, 404);
    // The sender holds this object's address, so the destructor has to unset it.
    CS::AWSHelper::SetSender([this](CloudKit::HttpRequest request) { return answer(std::move(request)); });
}

RecordingNetwork::~RecordingNetwork()
{
    CS::AWSHelper::SetSender(nullptr);
}

void RecordingNetwork::On(const QByteArray& method, const QString& pathSuffix, CannedReply reply, int times)
{
    rules_.append({method, pathSuffix, std::move(reply), times});
}

QCoro::Task<CloudKit::HttpResponse> RecordingNetwork::answer(CloudKit::HttpRequest request)
{
    requests_.append(request);
    // The query is left out and escapes stay: a suffix for "/a b" must be written "/a%20b".
    const QString path = request.Url.path(QUrl::FullyEncoded);
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        Rule& rule = rules_[i];
        if ((!rule.method.isEmpty() && rule.method != request.Method) || !path.endsWith(rule.pathSuffix))
            continue;
        // Copied first, as removeAt below invalidates `rule`. With `times` 2 the second match
        // brings the count to 0 and drops the rule; 0 or less never counts down.
        const CannedReply canned = rule.reply;
        if (rule.remaining > 0 && --rule.remaining == 0)
            rules_.removeAt(i);
        return reply(canned);
    }
    return reply(fallback_);
}

QList<CloudKit::HttpRequest> RecordingNetwork::RequestsTo(const QString& pathSuffix) const
{
    QList<CloudKit::HttpRequest> out;
    for (const auto& r : requests_)
        if (r.Url.path(QUrl::FullyEncoded).endsWith(pathSuffix))
            out.append(r);
    return out;
}

QByteArray RecordingNetwork::Header(const CloudKit::HttpRequest& request, const QByteArray& name)
{
    // The first match wins. A header present with a null value comes back empty but not null,
    // which keeps it apart from an absent one.
    for (const auto& [n, v] : request.Headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v.isNull() ? QByteArray("") : v;
    return {};
}

QByteArray RecordingNetwork::Target(const CloudKit::HttpRequest& request)
{
    return request.Url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

QString MakeToken(const QJsonObject& claims)
{
    // Base64url without padding: empty claims "{}" become "e30".
    const auto part = [](const QJsonObject& o) {
        return QString::fromLatin1(
            QJsonDocument(o)
                .toJson(QJsonDocument::Compact)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part({{QStringLiteral("alg"), QStringLiteral("none")}}) + QLatin1Char('.') + part(claims) +
           QStringLiteral(".c2ln");
}

DiagnosticCapture::DiagnosticCapture()
{
    {
        // Lines outlive a capture, so a new one starts by dropping them.
        std::lock_guard lock(linesMutex);
        capturedLines.clear();
    }
    previous_ = qInstallMessageHandler(collect);
    chained = previous_;
}

DiagnosticCapture::~DiagnosticCapture()
{
    qInstallMessageHandler(previous_);
    chained = nullptr;
}

QStringList DiagnosticCapture::Lines() const
{
    std::lock_guard lock(linesMutex);
    return capturedLines;
}

} // namespace Velmora::Testing
