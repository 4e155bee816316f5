#pragma once
// The network below AWSHelper for tests: every request it sends (REST calls, token requests, the
// connectivity probe) is recorded and answered from canned replies, without a socket.
#include "services/AWSHelper.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace Velmora::Testing {

struct CannedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8"; // empty: no Content-Type header
    bool noReply = false; // fail as a request without an HTTP reply (HttpRequestError)

    static CannedReply Json(const QJsonObject& object, int status = 200);
    static CannedReply NoReply();
};

class RecordingNetwork {
public:
    RecordingNetwork();  // installs itself as AWSHelper's sender
    ~RecordingNetwork(); // restores the shared clients
    RecordingNetwork(const RecordingNetwork&) = delete;
    RecordingNetwork& operator=(const RecordingNetwork&) = delete;

    // Answers the requests whose URL path ends with `pathSuffix` (any method when `method` is
    // empty); rules are tried in the order added; `times` > 0 drops the rule after that many.
    void On(const QByteArray& method, const QString& pathSuffix, CannedReply reply, int times = -1);
    // The reply to a request that no rule matches (default: 404 with a JSON message).
    void SetFallback(CannedReply reply) { fallback_ = std::move(reply); }

    const QList<CloudKit::HttpRequest>& Requests() const { return requests_; }
    QList<CloudKit::HttpRequest> RequestsTo(const QString& pathSuffix) const;
    void Clear() { requests_.clear(); }

    // A header of a recorded request (case-insensitive); null when absent.
    static QByteArray Header(const CloudKit::HttpRequest& request, const QByteArray& name);
    // The path and query of a recorded request exactly as they go on the wire.
    static QByteArray Target(const CloudKit::HttpRequest& request);

private:
    struct Rule {
        QByteArray method;
        QString pathSuffix;
        CannedReply reply;
        int remaining;
    };
    QCoro::Task<CloudKit::HttpResponse> answer(CloudKit::HttpRequest request);

    QList<Rule> rules_;
    CannedReply fallback_;
    QList<CloudKit::HttpRequest> requests_;
};

// A compact token (unsigned) with these claims, for the token setters and the expiry checks.
QString MakeToken(const QJsonObject& claims);

// The diagnostic lines (Kit::DebugLog) written while it lives.
class DiagnosticCapture {
public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    QStringList Lines() const;

private:
    QtMessageHandler previous_;
};

} // namespace Velmora::Testing
