// Work posted to the UI thread, timers, the service locator and messages between pages.
#include "KitTest.h"
#include "kit/DependencyService.h"
#include "kit/Device.h"
#include "kit/Elements.h"
#include "kit/MessagingCenter.h"
#include "kit/Timing.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

using namespace Velmora;
using namespace std::chrono_literals;

namespace {

// Runs kit calls against a live event loop: tests start work, let the QTRY_ macros or a joined
// thread bring it to an end, then compare a log, a list or a counter. The small service classes
// share one atomic counter that shows how many instances the locator has built. The time scale,
// the registrations and that counter outlive a test, so cleanup puts them back after each test
// function and each data row. Many callbacks write into a test's locals by reference, so the test
// has to see the last of them before it returns.
class Counter {
public:
    virtual ~Counter() = default;
    virtual int Id() const = 0;
};

// Atomic because services may be constructed on several threads at once. It starts from 0 in every
// test, so ids do too: the first instance gets 1, its replacement 2.
std::atomic<int> constructed{0};

class CountingService : public Counter {
public:
    CountingService() : id_(++constructed) {}
    int Id() const override { return id_; }

private:
    int id_;
};

class SlowService : public Counter {
public:
    // The count goes up before the sleep, so a second thread entering the constructor would
    // already show as 2 while the first one is still asleep.
    SlowService() : id_(++constructed) { QThread::msleep(20); } // widens the window for a race
    int Id() const override { return id_; }

private:
    int id_;
};

// A service whose construction asks the locator for another one.
class Inner {
public:
    int value = 7;
};
class Outer {
public:
    // This nested Get runs while Get<Outer> is still in progress on the same thread, so a plain
    // lock held during construction would block here.
    Outer() : inner(Kit::DependencyService::Get<Inner>()) {}
    Inner* inner;
};

} // namespace

class DispatchTest : public QObject {
    Q_OBJECT
    double scale = 1.0;
    bool locatorStuck = false; // a thread holds the locator's lock for good

private slots:
    // Runs once before the first test and keeps the scale the process started with, which need not
    // be 1.
    void initTestCase() { scale = Kit::Timing::Scale(); }
    void cleanup()
    {
        Kit::Timing::SetScale(scale);
        // With the lock held for good, Reset would wait for it too, and the run would hang instead
        // of reporting the failed test.
        if (!locatorStuck)
            Kit::DependencyService::Reset();
        constructed = 0;
    }

    void beginInvokeRunsAfterTheHandler()
    {
        QStringList log;
        // A handler run by the event loop, as a button click is.
        QTimer::singleShot(0, this, [&] {
            log << "handler starts";
            for (int i = 1; i <= 3; ++i)
                Kit::Device::BeginInvokeOnMainThread([&log, i] {
                    log << QStringLiteral("posted %1").arg(i);
                    // Posted while "posted 1" is running, it queues behind 2 and 3, which are
                    // already waiting, and so comes sixth.
                    if (i == 1)
                        Kit::Device::BeginInvokeOnMainThread([&log] { log << "posted by posted 1"; });
                });
            log << "handler ends";
        });
        // Two lines from the handler, three posted calls and one nested call make six; the macro
        // runs the event loop until they are there.
        QTRY_COMPARE(log.size(), 6);
        QCOMPARE(log, (QStringList{"handler starts", "handler ends", "posted 1", "posted 2", "posted 3",
                                   "posted by posted 1"}));
    }

    void beginInvokeFromAWorkerThreadRunsOnTheUiThread()
    {
        QThread* ranOn = nullptr;
        bool ran = false;
        // The thread object is owned here and has to be finished before it is destroyed, hence the
        // wait before anything else is checked.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            Kit::Device::BeginInvokeOnMainThread([&] {
                ranOn = QThread::currentThread();
                ran = true;
            });
        }));
        worker->start();
        // Waiting blocks the UI thread without running its event loop, so the posted call is still
        // pending afterwards.
        QVERIFY(worker->wait(5000));
        // Handling events here lets the posted call run. It writes both locals on this same
        // thread, so they need no atomics.
        QTRY_VERIFY(ran);
        QCOMPARE(ranOn, qApp->thread());
    }

    void timerTicksUntilTheCallbackSaysStop_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::newRow("stops at once") << 1;
        QTest::newRow("three ticks") << 3;
    }

    void timerTicksUntilTheCallbackSaysStop()
    {
        QFETCH(int, ticks);
        // Also applies to the timer: 2000 ms times 0.01 gives ticks 20 ms apart.
        Kit::Timing::SetScale(0.01);
        const auto interval = Kit::Timing::Scaled(2000ms); // 20 ms
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        Kit::Device::StartTimer(2000ms, [&] {
            at << clock.elapsed();
            // True asks for another tick. With ticks = 3 the sizes 1 and 2 continue and 3 stops;
            // with ticks = 1 the first call already returns false.
            return at.size() < ticks;
        });
        QVERIFY2(at.isEmpty(), "the first tick comes one interval later, not at the start");
        QTRY_COMPARE(at.size(), ticks);
        // One millisecond is allowed because the clock reads in whole milliseconds. At 20 ms the
        // first tick may read 19, the third 59.
        QVERIFY2(at.first() >= interval.count() - 1, qPrintable(QString::number(at.first())));
        // The k-th tick never comes before k intervals (a late tick may shorten the next gap).
        for (int i = 0; i < at.size(); ++i)
            QVERIFY2(at[i] >= (i + 1) * interval.count() - 1, qPrintable(QString::number(at[i])));
        // Five more intervals, 100 ms, give a timer that failed to stop the time to tick again and
        // change the count.
        QTest::qWait(5 * int(interval.count()));
        QCOMPARE(at.size(), ticks);
    }

    void timerStartedOnAWorkerThreadTicksOnTheUiThread()
    {
        Kit::Timing::SetScale(0.01);
        QList<QThread*> threads;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            Kit::Device::StartTimer(1000ms, [&] {
                threads << QThread::currentThread();
                // Two ticks are needed: the first shows where the timer starts, the second that
                // its repeat stays on the UI thread.
                return threads.size() < 2;
            });
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE(threads.size(), 2);
        QCOMPARE(threads, (QList<QThread*>{qApp->thread(), qApp->thread()}));
    }

    // A wait on the scale never ends before the designed time scaled, also where that is no whole
    // number of milliseconds; the deadline of the same length has passed when it ends.
    void delayNeverEndsEarly_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("15000 ms as 150 ms") << 0.01;
        QTest::newRow("15000 ms as 184.5 ms") << 0.0123;
        QTest::newRow("15000 ms as 333.3 ms") << 1.0 / 45;
    }
    void delayNeverEndsEarly()
    {
        QFETCH(double, scale);
        Kit::Timing::SetScale(scale);
        constexpr std::chrono::milliseconds designed = 15000ms;
        // Kept in nanoseconds so that fractions count: 15000 ms at 0.0123 is 184,500,000 ns, where
        // whole milliseconds would hide a wait that ended at 184.
        const qint64 scaledNs = qint64(designed.count() * scale * 1e6);
        QElapsedTimer t;
        t.start();
        // Taken after the clock starts and before the delay, so a delay of the full length cannot
        // end ahead of it.
        const QDeadlineTimer deadline = Kit::Timing::Deadline(designed);
        KIT_VERIFY_COMPLETED(KitTest::run(Kit::Timing::Delay(designed)));
        const qint64 elapsed = t.nsecsElapsed();
        QVERIFY2(elapsed >= scaledNs,
                 qPrintable(QStringLiteral("%1 ms of %2").arg(elapsed / 1e6).arg(scaledNs / 1e6)));
        QVERIFY(deadline.hasExpired());
        // An upper bound of 100 ms over the scaled time, so that a wait rounded up or scaled
        // wrongly does not pass as merely late.
        QVERIFY2(elapsed < scaledNs + 100'000'000, "the wait came far too late");
    }

    // What the window calls must never let an error escape into Qt: it is reported instead.
    void windowCallsReportHandlerErrors()
    {
        Kit::Button button;
        int after = 0;
        QObject::connect(&button, &Kit::Button::Clicked, [] { throw std::runtime_error("boom"); });
        // The expected message has to be announced before the call that logs it; the test fails if
        // it does not come.
        QTest::ignoreMessage(QtCriticalMsg, "Button.Clicked failed: boom");
        button.Click();
        // Connected second, and Qt calls direct connections in the order they were made, so the
        // throwing handler runs first.
        QObject::connect(&button, &Kit::Button::Clicked, [&] { ++after; });
        QTest::ignoreMessage(QtCriticalMsg, "Button.Clicked failed: boom");
        button.Click();
        QCOMPARE(after, 0); // the first handler stopped the emission, as an error does

        Kit::ListView list;
        QObject first, second;
        list.SetItemsSource(QList<QObject*>{&first, &second});
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ListView.ItemSelected failed: .*5"));
        // Only rows 0 and 1 exist. The window's call reports the bad index and leaves the
        // selection at -1.
        list.SelectRow(5);
        QCOMPARE(list.SelectedItemIndex(), -1);
        list.SelectRow(1);
        QCOMPARE(list.SelectedItemIndex(), 1);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Select(7)); // page code still gets the error
    }

    void timerWithoutCallbackIsAnError()
    {
        // The null callback is refused when the timer is started, not at the first tick;
        // KitTest::call turns the exception into an outcome to compare.
        const auto o = KitTest::call([] { Kit::Device::StartTimer(1000ms, nullptr); });
        QCOMPARE(o.kind, KitTest::Outcome::LogicError); // std::invalid_argument
    }

    void dependencyServiceGivesOneInstanceMadeOnFirstRequest()
    {
        // Relies on the locator being empty at the start of each test, which the Reset in cleanup
        // provides.
        QVERIFY(Kit::DependencyService::Get<Counter>() == nullptr); // not registered
        Kit::DependencyService::Register<Counter, CountingService>();
        // Registering alone builds nothing; the count moves to 1 only at the first Get.
        QCOMPARE(constructed.load(), 0);
        Counter* first = Kit::DependencyService::Get<Counter>();
        QVERIFY(first);
        QCOMPARE(constructed.load(), 1);
        QCOMPARE(Kit::DependencyService::Get<Counter>(), first);
        QCOMPARE(constructed.load(), 1);

        // Registering again (a test's own implementation) replaces the instance.
        Kit::DependencyService::Register<Counter, CountingService>();
        Counter* second = Kit::DependencyService::Get<Counter>();
        // Id 2 shows that a second object was built, and that registering again did not build one
        // beforehand.
        QCOMPARE(second->Id(), 2);

        CountingService mine;
        Kit::DependencyService::RegisterInstance<Counter>(&mine);
        QCOMPARE(Kit::DependencyService::Get<Counter>(), &mine);
    }

    void dependencyServiceFromManyThreadsMakesOneInstance()
    {
        Kit::DependencyService::Register<Counter, SlowService>();
        std::vector<std::unique_ptr<QThread>> threads;
        // Sized in advance so that each thread writes its own element and the vector never moves
        // while they run.
        std::vector<Counter*> seen(8, nullptr);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back(
                QThread::create([&seen, i] { seen[i] = Kit::DependencyService::Get<Counter>(); }));
        for (auto& t : threads)
            t->start();
        for (auto& t : threads)
            QVERIFY(t->wait(5000));
        // Read after every thread has been joined, so a second construction could not still be
        // under way.
        QCOMPARE(constructed.load(), 1);
        for (Counter* c : seen)
            QCOMPARE(c, seen.front());
    }

    void dependencyServiceConstructorMayUseTheLocator()
    {
        Kit::DependencyService::Register<Inner>();
        Kit::DependencyService::Register<Outer>();
        std::atomic<Outer*> outer{nullptr};
        // On a thread of its own, so that a deadlock fails the test instead of hanging it.
        auto* worker = QThread::create([&outer] { outer = Kit::DependencyService::Get<Outer>(); });
        worker->start();
        if (!worker->wait(3000)) {
            // Left running: it can never end.
            locatorStuck = true;
            QFAIL("Get<Outer> deadlocked: a service's constructor could not use the locator");
        }
        delete worker;
        QVERIFY(outer.load());
        // The instance handed to the constructor must be the shared one, not a private copy built
        // during the nested request.
        QCOMPARE(outer.load()->inner, Kit::DependencyService::Get<Inner>());
        QCOMPARE(outer.load()->inner->value, 7);
    }

    void messagingCenterDeliversByName()
    {
        QObject sender;
        auto a = std::make_unique<QObject>();
        auto b = std::make_unique<QObject>();
        QStringList log;
        // The subscriber identifies the subscription together with the name; the callback receives
        // the sender, which is how it can tell who sent the message.
        Kit::MessagingCenter::Subscribe(a.get(), "AppOnSleep", [&](QObject* s) {
            log << (s == &sender ? "a from sender" : "a from someone else");
        });
        Kit::MessagingCenter::Subscribe(b.get(), "AppOnSleep", [&](QObject*) { log << "b"; });
        Kit::MessagingCenter::Subscribe(b.get(), "AppOnResume", [&](QObject*) { log << "b resume"; });

        Kit::MessagingCenter::Send(&sender, "AppOnSleep");
        QCOMPARE(log, (QStringList{"a from sender", "b"}));
        log.clear();
        Kit::MessagingCenter::Send(&sender, "Unknown");
        QVERIFY(log.isEmpty());

        // Ends one pair of subscriber and name only: b's subscription to the same name still
        // delivers.
        Kit::MessagingCenter::Unsubscribe(a.get(), "AppOnSleep");
        Kit::MessagingCenter::Send(&sender, "AppOnSleep");
        QCOMPARE(log, QStringList{"b"});
        log.clear();
        Kit::MessagingCenter::Send(&sender, "AppOnResume"); // the other subscription of b stays
        QCOMPARE(log, QStringList{"b resume"});
        log.clear();

        // No Unsubscribe is called for b, so both of its subscriptions have to end with the object
        // itself.
        b.reset(); // a destroyed subscriber gets nothing more
        Kit::MessagingCenter::Send(&sender, "AppOnSleep");
        Kit::MessagingCenter::Send(&sender, "AppOnResume");
        QVERIFY(log.isEmpty());
    }

    // A callback may end subscriptions, its own or another's, while a message is being delivered.
    void messagingCenterSurvivesChangesDuringSend()
    {
        QObject sender;
        auto first = std::make_unique<QObject>();
        auto second = std::make_unique<QObject>();
        auto third = std::make_unique<QObject>();
        QStringList log;
        Kit::MessagingCenter::Subscribe(first.get(), "M", [&](QObject*) {
            log << "first";
            // The callback goes on to use its captures after ending its own subscription, so
            // delivery must keep the running callable alive until it returns.
            Kit::MessagingCenter::Unsubscribe(first.get(), "M");
            // Second is still waiting for this same message when it is destroyed, so delivery has
            // to check each subscriber just before calling it.
            second.reset();
        });
        Kit::MessagingCenter::Subscribe(second.get(), "M", [&](QObject*) { log << "second"; });
        Kit::MessagingCenter::Subscribe(third.get(), "M", [&](QObject*) { log << "third"; });
        Kit::MessagingCenter::Send(&sender, "M");
        // Third is still reached although the two entries before it went away in the middle of the
        // delivery.
        QCOMPARE(log, (QStringList{"first", "third"}));
        log.clear();
        Kit::MessagingCenter::Send(&sender, "M");
        QCOMPARE(log, QStringList{"third"});
        Kit::MessagingCenter::Unsubscribe(third.get(), "M");
    }
};

// Creates the application object on the main thread before the tests run; posted calls and the
// qApp->thread() comparisons depend on it.
QTEST_MAIN(DispatchTest)
#include "tst_dispatch.moc"
