/*
 * Walks the item trees of the visible Quick windows and reports what it finds as JSON, over a
 * local socket that takes one command per line. StartIfAsked sets up the server and wires each
 * connection to Dump, which builds the reply from scratch on each request. Dump calls collect per
 * window, and collect uses shown to decide which branches to enter.
 */
#include "UiProbe.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>

namespace Velmora::Linux {
namespace {

bool shown(const QQuickItem* item)
{
    // Opacity is the item's own value, not multiplied by its parents'; collect makes up for that
    // by never descending into a transparent parent.
    return item->isVisible() && item->opacity() > 0;
}

void collect(QQuickItem* item, QJsonArray& out)
{
    // Returning here drops the whole subtree, named children included.
    if (!shown(item))
        return;
    if (!item->objectName().isEmpty()) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QJsonObject entry{{QStringLiteral("name"), item->objectName()},
                          {QStringLiteral("x"), r.x()},
                          {QStringLiteral("y"), r.y()},
                          {QStringLiteral("width"), r.width()},
                          {QStringLiteral("height"), r.height()},
                          {QStringLiteral("enabled"), item->isEnabled()}};
        // An item without a "text" property gives an invalid QVariant and gets no "text" key,
        // while an empty text is reported as "".
        const QVariant text = item->property("text");
        if (text.isValid())
            entry.insert(QStringLiteral("text"), text.toString());
        out.append(entry);
    }
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

} // namespace

UiProbe::UiProbe(QObject* owner) : QObject(owner) {}

void UiProbe::StartIfAsked(QObject* owner)
{
#ifdef NDEBUG
    Q_UNUSED(owner)
#else
    const QString path = qEnvironmentVariable("VELMORA_UI_PROBE");
    if (path.isEmpty())
        return;
    auto* probe = new UiProbe(owner);
    probe->server_ = new QLocalServer(probe);
    // Must come before listen, which applies the options.
    probe->server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an earlier run would make listen fail.
    QFile::remove(path);
    if (!probe->server_->listen(path)) {
        qWarning("UI probe: cannot listen on %s", qPrintable(path));
        return;
    }
    connect(probe->server_, &QLocalServer::newConnection, probe, [probe] {
        QLocalSocket* socket = probe->server_->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            // One readyRead may bring several commands or half of one; an unfinished line stays
            // buffered until its newline arrives.
            while (socket->canReadLine()) {
                const QByteArray command = socket->readLine().trimmed();
                socket->write(command == "dump" ? Dump() + '\n'
                                                : QByteArray("{\"error\":\"unknown command\"}\n"));
            }
        });
    });
#endif
}

QByteArray UiProbe::Dump()
{
    QJsonArray windows;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(w);
        if (!quick || !quick->isVisible())
            continue;
        QJsonArray items;
        collect(quick->contentItem(), items);
        // The id travels as a decimal string because JSON numbers are doubles and lose exactness
        // above 2^53.
        windows.append(QJsonObject{{QStringLiteral("title"), quick->title()},
                                   {QStringLiteral("id"), QString::number(quick->winId())},
                                   {QStringLiteral("width"), quick->width()},
                                   {QStringLiteral("height"), quick->height()},
                                   {QStringLiteral("items"), items}});
    }
    // Compact output has no line breaks, so the newline added by the socket handler marks the end
    // of the reply.
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}}).toJson(QJsonDocument::Compact);
}

} // namespace Velmora::Linux
