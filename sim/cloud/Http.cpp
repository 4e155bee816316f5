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
constexpr int kIdleMs = 30000;

QByteArray httpDate()
{
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

// One client connection: reads requests one after another and answers each in turn.
class Connection : public QObject {
public:
    Connection(QSslSocket *socket, bool tls, const HttpHandler &handler, QObject *parent)
        : QObject(parent), m_socket(socket), m_tls(tls), m_handler(handler)
    {
        socket->setParent(this);
        m_idle.setSingleShot(true);
        m_idle.setInterval(kIdleMs);
        connect(&m_idle, &QTimer::timeout, this, [this] { close(true); });
        connect(socket, &QSslSocket::readyRead, this, &Connection::onData);
        connect(socket, &QSslSocket::disconnected, this, [this] { close(false); });
        connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError)
                close(true);
        });
        connect(socket, &QSslSocket::sslErrors, this, [this] { close(true); });
        m_idle.start();
    }

private:
    void close(bool abort)
    {
        if (m_closed)
            return;
        m_closed = true;
        m_idle.stop();
        if (abort)
            m_socket->abort();
        else
            m_socket->close();
        deleteLater();
    }

    void onData()
    {
        m_buffer += m_socket->readAll();
        m_idle.start();
        process();
    }

    void fail(int status)
    {
        HttpResponse r = HttpResponse::text(status, reasonPhrase(status) + '\n');
        write(r, "GET", true);
    }

    void process()
    {
        while (!m_busy && !m_closed) {
            const int end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > kMaxHeaderBytes)
                    fail(431);
                return;
            }
            if (end > kMaxHeaderBytes)
                return fail(431);
            HttpRequest req;
            qint64 length = 0;
            bool keepAlive = true;
            if (const int status = parseRequestHead(m_buffer.left(end), req, length, keepAlive))
                return fail(status);
            req.tls = m_tls;
            if (m_buffer.size() < end + 4 + length) {
                if (!m_continued && req.header("expect").toLower() == "100-continue") {
                    m_continued = true;
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                return;
            }
            m_continued = false;
            req.body = m_buffer.mid(end + 4, int(length));
            m_buffer.remove(0, end + 4 + int(length));
            const bool closeAfter = !keepAlive;
            HttpResponse resp;
            try {
                resp = m_handler(req);
            } catch (const std::exception &e) {
                resp = HttpResponse::text(500, QByteArray("internal error: ") + e.what() + '\n');
            }
            if (resp.drop) {
                if (resp.delayMs > 0) {
                    m_busy = true;
                    QTimer::singleShot(resp.delayMs, this, [this] { close(true); });
                    return;
                }
                return close(true);
            }
            if (resp.delayMs > 0) {
                m_busy = true;
                QTimer::singleShot(resp.delayMs, this, [this, resp, req, closeAfter] {
                    m_busy = false;
                    write(resp, req.method, closeAfter);
                    process();
                });
                return;
            }
            write(resp, req.method, closeAfter);
        }
    }

    void write(const HttpResponse &resp, const QByteArray &method, bool closeAfter)
    {
        if (m_closed)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' '
            + reasonPhrase(resp.status) + "\r\n";
        bool hasLength = false;
        for (const auto &h : resp.headers) {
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
        m_socket->write(out);
        if (closeAfter) {
            m_closed = true;
            m_idle.stop();
            m_socket->disconnectFromHost();
            connect(m_socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
            QTimer::singleShot(5000, this, &QObject::deleteLater);
        }
    }

    QSslSocket *m_socket;
    bool m_tls;
    HttpHandler m_handler;
    QByteArray m_buffer;
    QTimer m_idle;
    bool m_busy = false;
    bool m_closed = false;
    bool m_continued = false;
};

} // namespace

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &h : headers) {
        if (h.first.toLower() == name.toLower()) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.toLower() == name.toLower())
            return h.second;
    return {};
}

HttpResponse HttpResponse::json(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    return json(status, body, contentType);
}

HttpListener::HttpListener(const QString &name, const QSslConfiguration &tls, HttpHandler handler,
                           QObject *parent)
    : QTcpServer(parent), m_name(name), m_tls(tls), m_handler(std::move(handler))
{
}

bool HttpListener::listenOn(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

void HttpListener::incomingConnection(qintptr fd)
{
    // Wait for the first byte to tell TLS (a handshake record, 0x16) from plain HTTP.
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto *timer = new QTimer(notifier);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, notifier, [notifier, fd] {
        ::close(int(fd));
        notifier->deleteLater();
    });
    timer->start(kIdleMs);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, fd] {
        notifier->setEnabled(false);
        notifier->deleteLater();
        char first = 0;
        const ssize_t n = ::recv(int(fd), &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n <= 0) {
            ::close(int(fd));
            return;
        }
        auto *socket = new QSslSocket;
        if (!socket->setSocketDescriptor(fd)) {
            delete socket;
            ::close(int(fd));
            return;
        }
        const bool tls = first == 0x16;
        new Connection(socket, tls, m_handler, this);
        if (tls) {
            socket->setSslConfiguration(m_tls);
            socket->startServerEncryption();
        }
    });
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace LocalCloud
