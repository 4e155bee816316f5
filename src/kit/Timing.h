#pragma once
#include <QCoroTask>
#include <QDateTime>
#include <chrono>
#include <functional>

namespace Velmora::Kit {

// The one time scale of every wait and timer of the application: 1.0 in the product, small in
// tests (VELMORA_TIME_SCALE or SetScale). Designed durations stay as written in the code.
class Timing {
public:
    static double Scale();
    static void SetScale(double scale);
    // The designed duration on the current scale; never 0 for a positive designed duration.
    static std::chrono::milliseconds Scaled(std::chrono::milliseconds designed);
    // An awaitable wait of the designed duration on the scale (the UI loop keeps running).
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
