#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace Velmora::CS {

// Runs a callback on the UI thread every `timespan` (on the time scale) between Start and Stop.
// Each Start binds its tick series to the cancellation source of that moment; Stop cancels that
// source, ending the series of every earlier Start (each fires once more, sees it, and ends
// without running the callback), and puts a fresh source in place for later starts.
class RefreshTimer {
public:
    RefreshTimer(std::chrono::milliseconds timespan, std::function<void()> callback);
    // Ends the series still running: their callback may refer to the owner that is going away.
    ~RefreshTimer();
    RefreshTimer(const RefreshTimer&) = delete;
    RefreshTimer& operator=(const RefreshTimer&) = delete;

    // The first tick comes one period after the call.
    void Start();
    // Safe from any thread.
    void Stop();

private:
    struct Cancellation {
        std::atomic<bool> cancelled{false};
    };
    struct Shared {
        std::chrono::milliseconds timespan;
        std::function<void()> callback;
    };

    std::shared_ptr<const Shared> shared_;
    std::atomic<std::shared_ptr<Cancellation>> cancellation_;
};

} // namespace Velmora::CS
