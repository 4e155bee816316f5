#pragma once
// JSON conversion off the caller's thread: the conversion runs on the global thread pool and the
// awaiting coroutine resumes on its own thread (through its event loop). Failures are JsonError
// exceptions raised at the co_await.
#include "DataClass.h"
#include "Json.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <coroutine>
#include <memory>
#include <optional>

namespace Velmora::ViewModel {

namespace Json::Detail {

// What one conversion hands back. The job fills it on the pool thread; the awaiter moves the value
// out on the caller's thread, so nothing of the result stays behind where the pool could be the
// last to let go of it (its QObjects would then all go through deleteLater).
template <class T>
struct Slot {
    std::optional<T> value;
    QString error; // null when the conversion succeeded
    QMutex mutex;
    // The caller thread's resumer while the caller waits; cleared under the mutex when the
    // awaiting coroutine goes, so that the job posts nothing for it.
    QObject* resumer = nullptr;
    // Read and written on the caller's thread only: false once the awaiting coroutine has gone
    // (a call posted before that finds it false and resumes nothing).
    bool waiting = false;
};

// One receiver of the resuming calls per caller thread, made at its first conversion and kept
// until the thread ends (a QObject per conversion would cost an allocation and its teardown on
// the caller's thread each time).
inline QObject* CallerResumer()
{
    thread_local const std::unique_ptr<QObject> resumer = std::make_unique<QObject>();
    return resumer.get();
}

template <class T, class F>
class PoolJob final : public QRunnable {
public:
    PoolJob(F work, std::shared_ptr<Slot<T>> slot, std::coroutine_handle<> awaiting)
        : work_(std::move(work)), slot_(std::move(slot)), awaiting_(awaiting)
    {}

    void run() override
    {
        try {
            slot_->value.emplace(work_());
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            slot_->error = message.isNull() ? QStringLiteral("JSON conversion failed") : message;
        } catch (...) {
            slot_->error = QStringLiteral("JSON conversion failed");
        }
        // One queued call to an object of the caller's thread: no watcher, no second event.
        const std::coroutine_handle<> awaiting = awaiting_;
        const QMutexLocker lock(&slot_->mutex);
        if (slot_->resumer)
            QMetaObject::invokeMethod(
                slot_->resumer,
                [slot = slot_, awaiting] {
                    if (slot->waiting)
                        awaiting.resume();
                },
                Qt::QueuedConnection);
    }

private:
    F work_;
    std::shared_ptr<Slot<T>> slot_;
    std::coroutine_handle<> awaiting_;
};

// Runs the work on the global thread pool and resumes the awaiting coroutine on its own thread.
// A coroutine destroyed while it waits is never resumed: the job posts nothing after that, and a
// call it posted before finds the slot no longer waiting.
template <class T, class F>
class OnPool {
public:
    explicit OnPool(F work) : work_(std::move(work)) {}
    OnPool(const OnPool&) = delete;
    OnPool& operator=(const OnPool&) = delete;
    ~OnPool()
    {
        if (slot_) {
            slot_->waiting = false;
            const QMutexLocker lock(&slot_->mutex);
            slot_->resumer = nullptr;
        }
    }

    struct Awaiter {
        OnPool* job;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting) { job->Start(awaiting); }
        T await_resume() { return job->Take(); }
    };
    // What the coroutine awaits, once: `co_await job.Result()`. It holds only a pointer to the job,
    // which stays where it was named (a copy of the job would take the work and the slot away
    // from it).
    Awaiter Result() & noexcept { return Awaiter{this}; }

private:
    void Start(std::coroutine_handle<> awaiting)
    {
        slot_ = std::make_shared<Slot<T>>();
        slot_->resumer = CallerResumer();
        slot_->waiting = true;
        QThreadPool::globalInstance()->start(new PoolJob<T, F>(std::move(*work_), slot_, awaiting));
        work_.reset();
    }
    T Take()
    {
        if (!slot_->error.isNull())
            throw JsonError(slot_->error);
        T value = std::move(*slot_->value);
        slot_->value.reset();
        return value;
    }

    std::optional<F> work_;
    std::shared_ptr<Slot<T>> slot_;
};

template <class T, class F>
QCoro::Task<T> OnThreadPool(F work)
{
    // Named before it is awaited: g++ 12 destroys a temporary inside a co_await expression twice
    // (here the work's captures, the text being read).
    OnPool<T, F> job(std::move(work));
    T value = co_await job.Result();
    co_return value;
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
