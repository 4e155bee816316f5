#pragma once
// What the account page tests share: faults of the local cloud's identity service, and one
// handler run of a page recorded as the user saw it (the alerts, the busy overlay at each).
#include "AppProcess.h"

#include "kit/Alerts.h"
#include "kit/Elements.h"
#include "kit/Page.h"

#include <QJsonObject>
#include <QPointer>
#include <QtTest>
#include <functional>

namespace Velmora::Testing {

// A fault of the identity service's operation `target` ("ChangePassword", ...).
inline QJsonObject IdpFault(const QString& target, const QString& kind, const QJsonObject& more = {})
{
    QJsonObject f{{QStringLiteral("service"), QStringLiteral("idp")},
                  {QStringLiteral("target"), target},
                  {QStringLiteral("kind"), kind}};
    for (auto it = more.begin(); it != more.end(); ++it)
        f.insert(it.key(), it.value());
    return f;
}

// The operation refused by name, without being served.
inline QJsonObject Refusal(const QString& target, const QString& code)
{
    return IdpFault(target, QStringLiteral("serviceError"), {{QStringLiteral("errorType"), code}});
}

// Served as usual, but answered with another success status than 200.
inline QJsonObject OtherStatus(const QString& target)
{
    return IdpFault(target, QStringLiteral("status"), {{QStringLiteral("status"), 202}});
}

struct HandlerRun {
    QStringList titles;
    QStringList messages;
    QList<bool> overlayAtAlerts;
    QList<bool> overlay; // every change of the overlay, in order
    QStringList errors;  // errors of a handler, reported instead of thrown
};

namespace Detail {
inline QStringList*& criticalSink()
{
    static QStringList* sink = nullptr;
    return sink;
}
inline QtMessageHandler& previousHandler()
{
    static QtMessageHandler previous = nullptr;
    return previous;
}
} // namespace Detail

// Starts a handler with `start` and waits until every handler of `page` has ended (the page may
// be gone by then). `atAlert` runs at each alert, before it is answered.
template <class Start>
HandlerRun RunHandler(Kit::ScriptedAlertPresenter& alerts, Kit::Page* page, Kit::View* busyScreen,
                      Start start, std::function<void()> atAlert = {})
{
    HandlerRun r;
    QObject context;
    QPointer<Kit::View> screen(busyScreen);
    if (busyScreen)
        QObject::connect(busyScreen, &Kit::View::IsVisibleChanged, &context,
                         [&r, screen] { r.overlay << (screen && screen->IsVisible()); });
    QObject::connect(&alerts, &Kit::ScriptedAlertPresenter::AlertShown, &context,
                     [&r, screen, atAlert](const QString& title, const QString& message) {
                         r.titles << title;
                         r.messages << message;
                         r.overlayAtAlerts << (screen && screen->IsVisible());
                         if (atAlert)
                             atAlert();
                     });
    Detail::criticalSink() = &r.errors;
    Detail::previousHandler() =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            const bool handlerFailed =
                type == QtCriticalMsg || message.startsWith(QLatin1String("page handler failed"));
            if (handlerFailed && Detail::criticalSink())
                Detail::criticalSink()->append(message);
            if (Detail::previousHandler())
                Detail::previousHandler()(type, context, message);
        });
    QPointer<Kit::Page> guard(page);
    start();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->RunningHandlers() == 0, 60000); }();
    qInstallMessageHandler(Detail::previousHandler());
    Detail::criticalSink() = nullptr;
    return r;
}

} // namespace Velmora::Testing

Q_DECLARE_METATYPE(QList<QJsonObject>)
