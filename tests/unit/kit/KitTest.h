// Helpers of the kit's unit tests: awaiting kit calls and catching the errors they fail with.
#pragma once
#include <QCoroTask>
#include <QString>
#include <QtTest>
#include <functional>
#include <stdexcept>

namespace KitTest {

// How a kit call ended.
struct Outcome {
    enum Kind { Completed, LogicError, OtherError } kind = Completed;
    QString what;
    QString describe() const
    {
        switch (kind) {
        case Completed:
            return QStringLiteral("completed without an error");
        case LogicError:
            return QStringLiteral("logic_error: ") + what;
        case OtherError:
            return QStringLiteral("other error: ") + what;
        }
        return {};
    }
};

// QCoro::waitFor never returns for a task that throws: the error is caught inside.
template <class T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<T> task)
{
    Outcome o;
    try {
        co_await std::move(task);
    } catch (const std::logic_error& e) {
        o = {Outcome::LogicError, QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        o = {Outcome::OtherError, QString::fromUtf8(e.what())};
    }
    co_return o;
}

// Runs an awaitable kit call to its end (the event loop turns meanwhile).
template <class T>
Outcome run(QCoro::Task<T> task)
{
    return QCoro::waitFor(outcomeOf(std::move(task)));
}

// A plain call that may throw.
inline Outcome call(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::logic_error& e) {
        return {Outcome::LogicError, QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return {Outcome::OtherError, QString::fromUtf8(e.what())};
    }
    return {};
}

// Objects whose deleteLater has run out of the current handler.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace KitTest

#define KIT_VERIFY_COMPLETED(outcome)                                                                        \
    do {                                                                                                     \
        const KitTest::Outcome o_ = (outcome);                                                               \
        QVERIFY2(o_.kind == KitTest::Outcome::Completed, qPrintable(o_.describe()));                         \
    } while (0)

// The call fails with a std::logic_error whose text names `needle`.
#define KIT_VERIFY_LOGIC_ERROR(outcome, needle)                                                              \
    do {                                                                                                     \
        const KitTest::Outcome o_ = (outcome);                                                               \
        QVERIFY2(o_.kind == KitTest::Outcome::LogicError,                                                    \
                 qPrintable(QStringLiteral("expected a logic_error, the call ") + o_.describe()));           \
        QVERIFY2(o_.what.contains(QString(needle), Qt::CaseInsensitive),                                     \
                 qPrintable(QStringLiteral("unclear error text: ") + o_.what));                              \
    } while (0)
