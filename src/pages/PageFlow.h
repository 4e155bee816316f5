#pragma once
// Small pieces the settings pages share: leaving a page that may already have gone, and the text
// of a failure for the diagnostic line.
#include "kit/Page.h"

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>

namespace Velmora::PageFlow {

// Pops `page` when it is still the top of its navigation stack; nothing otherwise (the user went
// back meanwhile, or the shell was reset).
QCoro::Task<> PopIfShown(Kit::Page* page);

// The text of a caught failure (its what(), or "unknown error").
QString DescribeError(std::exception_ptr error);

// What a cloud call gave: its reply (none for the JSON text null), or the error it failed with.
template <class R>
struct CallResult {
    std::optional<R> reply;
    bool failed = false;
    QString failure; // the error's text when failed
    // A reply that says the cloud did it.
    bool Succeeded() const { return reply && reply->IsSuccess(); }
};

// Awaits the call and keeps its error instead of letting it go on. The call is a named task:
//   auto call = AWSHelper::API::DeleteSensor(id);
//   const auto result = co_await PageFlow::Attempt(std::move(call));
template <class R>
QCoro::Task<CallResult<R>> Attempt(QCoro::Task<std::optional<R>> call)
{
    CallResult<R> result;
    try {
        std::optional<R> reply = co_await std::move(call);
        result.reply = std::move(reply);
    } catch (...) {
        result.failed = true;
        result.failure = DescribeError(std::current_exception());
    }
    co_return result;
}

// Keeps a flag set for the life of a scope (an action that runs; ignores nested taps).
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

} // namespace Velmora::PageFlow
