#include "Timing.h"

#include <QCoroTimer>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace Velmora::Kit {
namespace {

double initialScale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("VELMORA_TIME_SCALE").toDouble(&ok);
    return ok && s > 0 ? s : 1.0;
}

std::atomic<double> scale{initialScale()};
std::mutex clockMutex;
std::function<QDateTime()> clockSource;
qint64 clockOffsetMs = 0;

} // namespace

double Timing::Scale()
{
    return scale.load();
}

void Timing::SetScale(double s)
{
    if (!(s > 0))
        throw std::invalid_argument("time scale must be positive");
    scale.store(s);
}

std::chrono::milliseconds Timing::Scaled(std::chrono::milliseconds designed)
{
    if (designed.count() <= 0)
        return std::chrono::milliseconds(0);
    const auto ms = static_cast<long long>(designed.count() * scale.load());
    return std::chrono::milliseconds(std::max<long long>(1, ms));
}

QCoro::Task<> Timing::Delay(std::chrono::milliseconds designed)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(Scaled(designed));
    co_await timer;
}

QDateTime Clock::UtcNow()
{
    std::lock_guard lock(clockMutex);
    QDateTime base = clockSource ? clockSource().toUTC() : QDateTime::currentDateTimeUtc();
    return base.addMSecs(clockOffsetMs);
}

QDateTime Clock::Now()
{
    return UtcNow().toLocalTime();
}

qint64 Clock::UnixSeconds()
{
    return UtcNow().toSecsSinceEpoch();
}

void Clock::Set(std::function<QDateTime()> utcNow)
{
    std::lock_guard lock(clockMutex);
    clockSource = std::move(utcNow);
    clockOffsetMs = 0;
}

void Clock::Advance(std::chrono::seconds by)
{
    std::lock_guard lock(clockMutex);
    clockOffsetMs += by.count() * 1000;
}

} // namespace Velmora::Kit
