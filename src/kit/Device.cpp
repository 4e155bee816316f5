/*
 * Brings work to the application's thread, as a single queued call or as a repeating timer. Both
 * need the QCoreApplication to exist and throw std::logic_error without it.
 */
#include "Device.h"
#include "Timing.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <stdexcept>

namespace Velmora::Kit {

void Device::BeginInvokeOnMainThread(std::function<void()> action)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        throw std::logic_error("BeginInvokeOnMainThread needs a running application");
    QMetaObject::invokeMethod(app, std::move(action), Qt::QueuedConnection);
}

void Device::StartTimer(std::chrono::milliseconds interval, std::function<bool()> callback)
{
    if (!callback)
        throw std::invalid_argument("StartTimer needs a callback");
    if (!QCoreApplication::instance())
        throw std::logic_error("StartTimer needs a running application");
    // A QTimer must be started in the thread it lives in, so its creation is packed up to run on
    // the application's thread, at once or queued.
    auto start = [interval, callback = std::move(callback)]() mutable {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(Timing::Scaled(interval));
        QObject::connect(timer, &QTimer::timeout, timer, [timer, callback]() {
            if (!timer->isActive())
                return; // a tick already queued after the series ended
            if (!callback()) {
                timer->stop();
                // The timer is still emitting here, so it is deleted later; the connection's copy
                // of the callback goes with it.
                timer->deleteLater();
            }
        });
        timer->start();
    };
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        start();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(start), Qt::QueuedConnection);
}

} // namespace Velmora::Kit
