#include "Http.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>
#include <sys/socket.h>
#include <unistd.h>

namespace LocalCloud {

namespace {

constexpr int kMaxHeaderBytes = 64 * 1024;

QByteArray httpDate()
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

// One client connection: reads requests one after another and answers each in turn.
class Connection : public QObject {
public:
    Connection(QSslSocket* socket, bool tls, const HttpHandler& handler, int idleMs, QObject* parent)
        : QObject(parent), socket_(socket), tls_(tls), handler_(handler)
    {
        socket->setParent(this);
        idle_.setSingleShot(true);
        idle_.setInterval(idleMs);
        connect(&idle_, &QTimer::timeout, this, [this] { close(true); });
        connect(socket, &QSslSocket::readyRead, this, &Connection::onData);
        connect(socket, &QSslSocket::disconnected, this, [this] { close(false); });
        connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                close(true);
        });
        connect(socket, &QSslSocket::sslErrors, this, [this] { close(true); });
        idle_.start();
    }

private:
    void close(bool abort)
    {
        if (closed_)
            return;
        closed_ = true;
        idle_.stop();
        if (abort)
            socket_->abort();
        else
            socket_->close();
        deleteLater();
    }

    void onData()
    {
        buffer_ += socket_->readAll();
        idle_.start();
        process();
    }

    void fail(int status)
    {
        HttpResponse r = HttpResponse::text(status, reasonPhrase(status) + '\n');
        write(r, "GET", true);
    }

    void process()
    {
        while (!busy_ && !closed_) {
            const int end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) {
                if (buffer_.size() > kMaxHeaderBytes)
                    fail(431);
                return;
            }
            if (end > kMaxHeaderBytes)
                return fail(431);
            HttpRequest req;
            qint64 length = 0;
            bool keepAlive = true;
            if (const int status = parseRequestHead(buffer_.left(end), req, length, keepAlive))
                return fail(status);
            req.tls = tls_;
            if (buffer_.size() < end + 4 + length) {
                if (!continued_ && req.header("expect").toLower() == "100-continue") {
                    continued_ = true;
                    socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                return;
            }
            continued_ = false;
            req.body = buffer_.mid(end + 4, int(length));
            buffer_.remove(0, end + 4 + int(length));
            const bool closeAfter = !keepAlive;
            HttpResponse resp;
            try {
                resp = handler_(req);
            } catch (const std::exception& e) {
                resp = HttpResponse::text(500, QByteArray("internal error: ") + e.what() + '\n');
            }
            if (resp.drop) {
                if (resp.delayMs > 0) {
                    busy_ = true;
                    QTimer::singleShot(resp.delayMs, this, [this] { close(true); });
                    return;
                }
                return close(true);
            }
            if (resp.delayMs > 0) {
                busy_ = true;
                QTimer::singleShot(resp.delayMs, this, [this, resp, req, closeAfter] {
                    busy_ = false;
                    write(resp, req.method, closeAfter);
                    process();
                });
                return;
            }
            write(resp, req.method, closeAfter);
        }
    }

    void write(const HttpResponse& resp, const QByteArray& method, bool closeAfter)
    {
        if (closed_)
            return;
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' + reasonPhrase(resp.status) + "\r\n";
        bool hasLength = false;
        for (const auto& h : resp.headers) {
            out += h.first + ": " + h.second + "\r\n";
            hasLength = hasLength || h.first.toLower() == "content-length";
        }
        if (!hasLength)
            out += "Content-Length: " + QByteArray::number(resp.body.size()) + "\r\n";
        out += "Date: " + httpDate() + "\r\n";
        out += closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        out += "\r\n";
        if (method != "HEAD")
            out += resp.body;
        socket_->write(out);
        if (closeAfter) {
            closed_ = true;
            idle_.stop();
            socket_->disconnectFromHost();
            connect(socket_, &QSslSocket::disconnected, this, &QObject::deleteLater);
            QTimer::singleShot(5000, this, &QObject::deleteLater);
        }
    }

    QSslSocket* socket_;
    bool tls_;
    HttpHandler handler_;
    QByteArray buffer_;
    QTimer idle_;
    bool busy_ = false;
    bool closed_ = false;
    bool continued_ = false;
};

} // namespace

void HttpResponse::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& h : headers) {
        if (h.first.toLower() == name.toLower()) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.toLower() == name.toLower())
            return h.second;
    return {};
}

HttpResponse HttpResponse::json(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    return json(status, body, contentType);
}

HttpListener::HttpListener(const QString& name, const QSslConfiguration& tls, HttpHandler handler, int idleMs,
                           QObject* parent)
    : QTcpServer(parent), name_(name), tls_(tls), handler_(std::move(handler)), idleMs_(idleMs)
{}

bool HttpListener::listenOn(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

void HttpListener::incomingConnection(qintptr fd)
{
    // Wait for the first byte to tell TLS (a handshake record, 0x16) from plain HTTP.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto* timer = new QTimer(notifier);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, notifier, [notifier, fd] {
        // The event loop must stop watching the descriptor before it is closed.
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(int(fd));
    });
    timer->start(idleMs_);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        char first = 0;
        const ssize_t n = ::recv(int(fd), &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n <= 0) {
            ::close(int(fd));
            return;
        }
        auto* socket = new QSslSocket;
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;
            ::close(int(fd));
            return;
        }
        const bool tls = first == 0x16;
        new Connection(socket, tls, handler_, idleMs_, this);
        if (tls) {
            socket->setSslConfiguration(tls_);
            socket->startServerEncryption();
        }
    });
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace LocalCloud
