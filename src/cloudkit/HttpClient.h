#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QUrl>
#include <chrono>
#include <memory>

namespace Velmora::CloudKit {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray Method = "GET";
    QUrl Url;
    HttpHeaders Headers; // sent as given; no defaults are added
    QByteArray Body;
};

struct HttpResponse {
    int StatusCode = 0;
    QByteArray ReasonPhrase;
    HttpHeaders Headers;
    QByteArray Body; // the whole reply, buffered
    // First header of that name (case-insensitive); empty when absent.
    QByteArray Header(const QByteArray& name) const;
};

// HTTPS through Tls::Configuration(), the time limit on the kit's time scale (Kit::Timing),
// redirects not followed. Every reply with an HTTP status comes back as an HttpResponse,
// whatever the status; no reply at all, the time limit and a transfer broken off after the
// status line fail with HttpRequestError. Use a client from the thread that created it.
class HttpClient {
public:
    // The designed time limit of one request (scaled when sent).
    explicit HttpClient(std::chrono::milliseconds timeout = std::chrono::seconds(100));
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    QCoro::Task<HttpResponse> SendAsync(HttpRequest request);

    std::chrono::milliseconds Timeout() const;
    void SetTimeout(std::chrono::milliseconds timeout);
    QNetworkAccessManager& Manager();

    // The client of the kit's own service clients on this thread.
    static HttpClient& Shared();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Velmora::CloudKit
