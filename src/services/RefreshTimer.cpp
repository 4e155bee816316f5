#include "RefreshTimer.h"

#include "kit/Device.h"

#include <stdexcept>

namespace Velmora::CS {

RefreshTimer::RefreshTimer(std::chrono::milliseconds timespan, std::function<void()> callback)
    : shared_(std::make_shared<const Shared>(Shared{timespan, std::move(callback)})),
      cancellation_(std::make_shared<Cancellation>())
{
    if (!shared_->callback)
        throw std::invalid_argument("RefreshTimer needs a callback");
}

RefreshTimer::~RefreshTimer()
{
    cancellation_.load()->cancelled = true;
}

void RefreshTimer::Start()
{
    // The closure of this start: the source current now, and what a tick runs.
    std::shared_ptr<Cancellation> cts = cancellation_.load();
    Kit::Device::StartTimer(shared_->timespan, [cts, shared = shared_]() {
        if (cts->cancelled)
            return false;
        shared->callback();
        return true;
    });
}

void RefreshTimer::Stop()
{
    const std::shared_ptr<Cancellation> previous = cancellation_.exchange(std::make_shared<Cancellation>());
    previous->cancelled = true;
}

} // namespace Velmora::CS
