#pragma once
#include <QCoroTask>
#include <QDateTime>
#include <QDeadlineTimer>
#include <chrono>
#include <functional>

namespace Velmora::Kit {

// The one time scale of every wait and timer of the application: 1.0 in the product, small in
// tests (VELMORA_TIME_SCALE or SetScale). Designed durations stay as written in the code.
class Timing {
public:
    static double Scale();
    static void SetScale(double scale);
    // The designed duration on the current scale, rounded up; never 0 for a positive designed
    // duration.
    static std::chrono::milliseconds Scaled(std::chrono::milliseconds designed);
    // A precise deadline the designed duration from now, on the scale.
    static QDeadlineTimer Deadline(std::chrono::milliseconds designed);
    // What is left of a deadline, rounded up to whole milliseconds; 0 once it has passed.
    static std::chrono::milliseconds RemainingMs(const QDeadlineTimer& deadline);
    // An awaitable wait of the designed duration on the scale (the UI loop keeps running). It
    // never ends before that time has passed.
    static QCoro::Task<> Delay(std::chrono::milliseconds designed);
};

// Clock readings (today, the last 60 minutes, token expiry). Not scaled: tests move the clock.
class Clock {
public:
    static QDateTime Now(); // local time
    static QDateTime UtcNow();
    static qint64 UnixSeconds();
    // Tests: a replacement clock (UTC); null restores the system clock.
    static void Set(std::function<QDateTime()> utcNow);
    static void Advance(std::chrono::seconds by); // shifts whatever clock is in force
};

} // namespace Velmora::Kit
