#include "HttpClient.h"

#include "CloudErrors.h"
#include "Tls.h"
#include "kit/Timing.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <coroutine>

namespace Velmora::CloudKit {

struct HttpClient::State {
    QNetworkAccessManager nam;
    std::chrono::milliseconds timeout;
};

namespace {

struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QNetworkReply* start(QNetworkAccessManager& nam, const QNetworkRequest& request, const HttpRequest& r)
{
    // HEAD and GET go through their own calls: a custom verb would make Qt wait for a body.
    if (r.Method == "HEAD")
        return nam.head(request);
    if (r.Method == "GET" && r.Body.isEmpty())
        return nam.get(request);
    if (r.Method == "DELETE" && r.Body.isEmpty())
        return nam.deleteResource(request);
    if (r.Method == "POST")
        return nam.post(request, r.Body);
    if (r.Method == "PUT")
        return nam.put(request, r.Body);
    return nam.sendCustomRequest(request, r.Method, r.Body);
}

// Transport and proxy errors (below 200) mean the reply is missing or cut; errors from 200 up
// only restate an HTTP status.
bool isTransportError(QNetworkReply::NetworkError e)
{
    return e != QNetworkReply::NoError && int(e) < 200;
}

// The end of a reply or of its time limit, whichever comes first. The coroutine resumes as the
// reply emits finished, without a queued call and the extra turn of the event loop it costs.
class ReplyWait {
public:
    ReplyWait(QNetworkReply* reply, std::chrono::milliseconds limit) : reply_(reply), limit_(limit)
    {
        timer_.setSingleShot(true);
    }
    ReplyWait(const ReplyWait&) = delete;
    ReplyWait& operator=(const ReplyWait&) = delete;
    ~ReplyWait() { QObject::disconnect(finished_); }

    struct Awaiter {
        ReplyWait* wait;
        bool await_ready() const noexcept { return wait->reply_->isFinished(); }
        void await_suspend(std::coroutine_handle<> awaiting) { wait->Start(awaiting); }
        void await_resume() const noexcept {}
    };
    // What the coroutine awaits, once: `co_await wait.Finished()`; then isFinished() tells which.
    Awaiter Finished() & noexcept { return Awaiter{this}; }

private:
    void Start(std::coroutine_handle<> awaiting)
    {
        // Both go with the reply (and with this, the timer): a reply deleted from outside resumes
        // nothing, as before.
        finished_ = QObject::connect(reply_, &QNetworkReply::finished, &timer_, [this, awaiting] {
            QObject::disconnect(finished_);
            timer_.stop();
            awaiting.resume();
        });
        QObject::connect(&timer_, &QTimer::timeout, reply_, [this, awaiting] {
            QObject::disconnect(finished_);
            awaiting.resume();
        });
        timer_.start(limit_);
    }

    QNetworkReply* reply_;
    std::chrono::milliseconds limit_;
    QTimer timer_;
    QMetaObject::Connection finished_;
};

QCoro::Task<HttpResponse> send(std::shared_ptr<HttpClient::State> state, HttpRequest r)
{
    QNetworkRequest request(r.Url);
    Tls::Apply(request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& h : r.Headers)
        request.setRawHeader(h.first, h.second);
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(start(state->nam, request, r));
    const auto limit = Kit::Timing::Scaled(state->timeout);
    ReplyWait wait(reply.get(), limit);
    co_await wait.Finished();
    if (!reply->isFinished()) {
        reply->abort();
        throw HttpRequestError(
            QNetworkReply::TimeoutError,
            QStringLiteral("no reply from %1 within %2 ms").arg(r.Url.host()).arg(qint64(limit.count())),
            true);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    if (!status.isValid() || status.toInt() == 0 || isTransportError(error))
        throw HttpRequestError(error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error,
                               reply->errorString());
    HttpResponse out;
    out.StatusCode = status.toInt();
    out.ReasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    out.Headers = reply->rawHeaderPairs();
    out.Body = reply->readAll();
    co_return out;
}

} // namespace

QByteArray HttpResponse::Header(const QByteArray& name) const
{
    for (const auto& h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpClient::HttpClient(std::chrono::milliseconds timeout) : state_(std::make_shared<State>())
{
    state_->timeout = timeout;
}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::SendAsync(HttpRequest request)
{
    return send(state_, std::move(request));
}

std::chrono::milliseconds HttpClient::Timeout() const
{
    return state_->timeout;
}

void HttpClient::SetTimeout(std::chrono::milliseconds timeout)
{
    state_->timeout = timeout;
}

QNetworkAccessManager& HttpClient::Manager()
{
    return state_->nam;
}

namespace {
QThreadStorage<HttpClient*>& perThread()
{
    static QThreadStorage<HttpClient*> clients;
    return clients;
}
void dropMainThreadClient()
{
    perThread().setLocalData(nullptr); // deletes it
}
} // namespace

HttpClient& HttpClient::Shared()
{
    if (!perThread().hasLocalData()) {
        perThread().setLocalData(new HttpClient());
        // The main thread's client goes with the application object, while Qt still runs.
        if (QCoreApplication::instance() &&
            QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(dropMainThreadClient);
    }
    return *perThread().localData();
}

} // namespace Velmora::CloudKit
