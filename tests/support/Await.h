#pragma once
// Runs a task to its end on the event loop and keeps its value or its error (QCoro::waitFor
// alone never returns when the task throws). The loop polls instead of blocking in the event
// dispatcher: the keychain's answers (libsecret over GLib) never arrive while the main thread
// blocks in QEventLoop::exec on these machines.
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>

namespace Velmora::Testing {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool Failed() const { return bool(error); }
    // The value; a failed task ends the test program with its error.
    const T& Get() const
    {
        if (!value)
            qFatal("the task failed: %s", qPrintable(ErrorText()));
        return *value;
    }
    // The error as E, or null when the task succeeded or failed otherwise.
    template <class E>
    std::optional<E> ErrorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
    QString ErrorText() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return QStringLiteral("unknown error");
    }
};

struct Done {};

template <class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, Done, T>;

namespace Detail {
template <class T>
QCoro::Task<Outcome<ValueOf<T>>> Capture(QCoro::Task<T> task)
{
    Outcome<ValueOf<T>> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value = Done{};
        } else {
            T value = co_await std::move(task);
            outcome.value = std::move(value);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <class T>
QCoro::Task<> Finish(QCoro::Task<Outcome<ValueOf<T>>> task, Outcome<ValueOf<T>>* out, bool* done)
{
    *out = co_await std::move(task);
    *done = true;
}
} // namespace Detail

// Fails the test program (qFatal) when the task has not finished within `limitMs`.
template <class T>
Outcome<ValueOf<T>> Await(QCoro::Task<T> task, int limitMs = 120000)
{
    Outcome<ValueOf<T>> outcome;
    bool done = false;
    auto finishing = Detail::Finish<T>(Detail::Capture<T>(std::move(task)), &outcome, &done);
    QElapsedTimer t;
    t.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done)
            break;
        if (t.elapsed() > limitMs)
            qFatal("a task did not finish within %d ms", limitMs);
        QThread::usleep(300);
    }
    return outcome;
}

} // namespace Velmora::Testing
