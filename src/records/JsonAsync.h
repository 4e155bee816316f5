#pragma once
// JSON conversion off the caller's thread: the conversion runs on the global thread pool and the
// awaiting coroutine resumes on its own thread (through its event loop). Failures are JsonError
// exceptions raised at the co_await.
#include "DataClass.h"
#include "Json.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace Velmora::ViewModel {

namespace Json::Detail {
template <class T>
struct Outcome {
    T value{};
    QString error; // null when the conversion succeeded
};

template <class T, class F>
QCoro::Task<T> OnThreadPool(F work)
{
    auto guarded = [work = std::move(work)]() -> Outcome<T> {
        try {
            return {work(), QString()};
        } catch (const std::exception& e) {
            QString message = QString::fromUtf8(e.what());
            return {T{}, message.isNull() ? QStringLiteral("JSON conversion failed") : message};
        }
    };
    // Named before it is awaited: g++ 12 destroys a temporary inside a co_await expression twice
    // (here the lambda's captures, the text being read).
    QFuture<Outcome<T>> future = QtConcurrent::run(std::move(guarded));
    const Outcome<T> outcome = co_await future;
    if (!outcome.error.isNull())
        throw JsonError(outcome.error);
    co_return outcome.value;
}
} // namespace Json::Detail

// The record as compact JSON in declaration order.
template <class T>
QCoro::Task<QString> JsonSerializeAsync(T request)
{
    return Json::Detail::OnThreadPool<QString>(
        [request = std::move(request)]() { return Json::Write(request); });
}

// A record given as none is written as the JSON text null.
template <class T>
QCoro::Task<QString> JsonSerializeAsync(std::optional<T> request)
{
    return Json::Detail::OnThreadPool<QString>(
        [request = std::move(request)]() { return Json::Write(request); });
}

// A new T read from the JSON text; none for the text null. The QObjects of the record are handed to
// the calling thread before the caller sees them.
template <class T>
QCoro::Task<std::optional<T>> JsonDeserializeAsync(QString str)
{
    QThread* caller = QThread::currentThread();
    return Json::Detail::OnThreadPool<std::optional<T>>([str = std::move(str), caller]() {
        std::optional<T> value = Json::Read<T>(str);
        if (value)
            Json::MoveToThread(*value, caller);
        return value;
    });
}

} // namespace Velmora::ViewModel
