/*
 * Turns designed durations into real waits through one process-wide scale, and gives clock
 * readings that can be replaced or shifted. The scale is atomic, while the clock's source and
 * offset share a mutex.
 */
#include "Timing.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <mutex>

namespace Velmora::Kit {
namespace {

double initialScale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("VELMORA_TIME_SCALE").toDouble(&ok);
    // Unset, unreadable, zero or negative input falls back to 1.0.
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
    // Written as a negation so that NaN is refused too.
    if (!(s > 0))
        throw std::invalid_argument("time scale must be positive");
    scale.store(s);
}

std::chrono::milliseconds Timing::Scaled(std::chrono::milliseconds designed)
{
    if (designed.count() <= 0)
        return std::chrono::milliseconds(0);
    // Rounded up: a wait on the scale is never shorter than the designed one scaled.
    const auto ms = static_cast<long long>(std::ceil(designed.count() * scale.load()));
    // At scale 0.01, 250 ms becomes 2.5 and is rounded up to 3 ms.
    return std::chrono::milliseconds(std::max<long long>(1, ms));
}

QDeadlineTimer Timing::Deadline(std::chrono::milliseconds designed)
{
    return QDeadlineTimer(Scaled(designed), Qt::PreciseTimer);
}

QCoro::Task<> Timing::Delay(std::chrono::milliseconds designed)
{
    const auto wait = Scaled(designed);
    const QDeadlineTimer deadline(wait, Qt::PreciseTimer);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(wait);
    co_await timer;
    // Whatever the timer did, the wait ends only once its time has really passed.
    for (auto left = RemainingMs(deadline); left.count() > 0; left = RemainingMs(deadline)) {
        timer.start(left);
        co_await timer;
    }
}

std::chrono::milliseconds Timing::RemainingMs(const QDeadlineTimer& deadline)
{
    const qint64 ns = deadline.remainingTimeNSecs();
    // 1,200,000 ns left counts as 2 ms; rounding down would let Delay end early.
    return std::chrono::milliseconds(ns <= 0 ? 0 : (ns + 999'999) / 1'000'000);
}

QDateTime Clock::UtcNow()
{
    // The replacement clock runs under this lock, which is not recursive, so it must not call
    // Clock itself.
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
    // A new source starts unshifted; earlier Advance calls no longer count.
    clockOffsetMs = 0;
}

void Clock::Advance(std::chrono::seconds by)
{
    std::lock_guard lock(clockMutex);
    // Shifts add up: two calls of 60 s give 120,000 ms.
    clockOffsetMs += by.count() * 1000;
}

} // namespace Velmora::Kit
