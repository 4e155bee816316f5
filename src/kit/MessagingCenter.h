#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

namespace Velmora::Kit {

// Messages by name with a sender and no payload. Subscriptions end with Unsubscribe or when the
// subscriber is destroyed.
class MessagingCenter {
public:
    static void Send(QObject* sender, const QString& message);
    static void Subscribe(QObject* subscriber, const QString& message,
                          std::function<void(QObject* sender)> callback);
    static void Unsubscribe(QObject* subscriber, const QString& message);

private:
    struct Subscription {
        QPointer<QObject> subscriber;
        QString message;
        std::function<void(QObject*)> callback;
    };
    static std::vector<Subscription>& subscriptions();
};

} // namespace Velmora::Kit
