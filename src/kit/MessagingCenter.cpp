/*
 * Delivers named messages synchronously, in order of subscription, from one list shared by the
 * process and without locking.
 */
#include "MessagingCenter.h"

#include <algorithm>

namespace Velmora::Kit {

std::vector<MessagingCenter::Subscription>& MessagingCenter::subscriptions()
{
    static std::vector<Subscription> list;
    return list;
}

void MessagingCenter::Send(QObject* sender, const QString& message)
{
    // Copy first: a callback may subscribe or unsubscribe.
    const auto current = subscriptions();
    // The copied QPointer still turns null if an earlier callback destroys the subscriber, which
    // is then skipped. One that was merely unsubscribed meanwhile still gets this message.
    for (const auto& s : current)
        if (s.subscriber && s.message == message)
            s.callback(sender);
}

void MessagingCenter::Subscribe(QObject* subscriber, const QString& message,
                                std::function<void(QObject*)> callback)
{
    auto& list = subscriptions();
    // Nothing reports a subscriber's destruction, so dead entries are dropped here and in
    // Unsubscribe.
    std::erase_if(list, [](const Subscription& s) { return s.subscriber.isNull(); });
    list.push_back({subscriber, message, std::move(callback)});
}

void MessagingCenter::Unsubscribe(QObject* subscriber, const QString& message)
{
    std::erase_if(subscriptions(), [&](const Subscription& s) {
        return s.subscriber.isNull() || (s.subscriber == subscriber && s.message == message);
    });
}

} // namespace Velmora::Kit
