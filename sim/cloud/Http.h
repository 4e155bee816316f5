#pragma once
// A small HTTP/1.1 server on 127.0.0.1: each listener speaks plain HTTP and HTTPS on the same
// port (a TLS ClientHello is recognised by its first byte), keeps connections alive, and lets
// the handler delay a reply or drop the connection.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <functional>

namespace LocalCloud {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray target; // as sent
    QByteArray path;   // target before "?", still percent-encoded
    QByteArray query;  // after "?"
    HeaderList headers;
    QByteArray body;
    bool tls = false;

    QByteArray header(const QByteArray& name) const; // case-insensitive, first match
    bool hasHeader(const QByteArray& name) const;
    QString queryValue(const QString& key, bool* present = nullptr) const;
    QString decodedPath() const;
};

// Reads the request line and headers (without the blank line). 0 when they are acceptable,
// else the status of the refusal (400, 411, 413). Content-Length given more than once must
// say the same length each time.
int parseRequestHead(const QByteArray& head, HttpRequest& req, qint64& bodyLength, bool& keepAlive);

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;   // wait before the reply is written
    bool drop = false; // close the connection without a reply

    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const;
    static HttpResponse json(int status, const QByteArray& body,
                             const QByteArray& contentType = "application/json; charset=utf-8");
    static HttpResponse text(int status, const QByteArray& body,
                             const QByteArray& contentType = "text/plain; charset=utf-8");
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class HttpListener : public QTcpServer {
    Q_OBJECT
public:
    // idleMs: a connection that sends nothing for this long is closed.
    HttpListener(const QString& name, const QSslConfiguration& tls, HttpHandler handler, int idleMs,
                 QObject* parent = nullptr);
    QString name() const { return name_; }
    bool listenOn(quint16 port);

protected:
    void incomingConnection(qintptr fd) override;

private:
    QString name_;
    QSslConfiguration tls_;
    HttpHandler handler_;
    int idleMs_;
};

QByteArray reasonPhrase(int status);

} // namespace LocalCloud
