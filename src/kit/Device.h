#pragma once
#include <chrono>
#include <functional>

namespace Velmora::Kit {

class Device {
public:
    // Runs `action` on the UI thread after the current handler has returned to the event loop
    // (also when called on the UI thread).
    static void BeginInvokeOnMainThread(std::function<void()> action);
    // Calls `callback` on the UI thread every `interval` (on the time scale), the first call one
    // interval from now, until it returns false.
    static void StartTimer(std::chrono::milliseconds interval, std::function<bool()> callback);
};

} // namespace Velmora::Kit
