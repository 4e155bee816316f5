#include "services/RefreshTimer.h"

#include "kit/Timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <thread>

using namespace Velmora;
using namespace std::chrono_literals;

namespace {

// The designed period of the overview refresh; 60 ms of real time on the scale of these tests.
constexpr std::chrono::milliseconds designedPeriod = 60s;
constexpr double scale = 0.001;
constexpr int periodMs = 60;

// Tick series still running: the kit's timer of each series lives under the application.
int liveSeries()
{
    return static_cast<int>(QCoreApplication::instance()->findChildren<QTimer*>().size());
}

} // namespace

class TestRefreshTimer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Kit::Timing::SetScale(scale); }

    void init()
    {
        ticks_ = 0;
        QTRY_COMPARE(liveSeries(), 0); // nothing left over from the previous case
    }

    void firstTickOnePeriodAfterStart()
    {
        QElapsedTimer clock;
        qint64 firstTick = -1;
        CS::RefreshTimer timer(designedPeriod, [&] {
            if (ticks_++ == 0)
                firstTick = clock.elapsed();
        });
        clock.start();
        timer.Start();
        QCOMPARE(ticks_, 0);
        QCoreApplication::processEvents();
        QCOMPARE(ticks_, 0);
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 1, 50 * periodMs);
        QVERIFY2(firstTick >= periodMs * 9 / 10, qPrintable(QString::number(firstTick)));
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 3, 50 * periodMs); // and it keeps ticking
        timer.Stop();
    }

    void stopBeforeAnyStart()
    {
        CS::RefreshTimer timer(designedPeriod, [this] { tick(); });
        timer.Stop();
        QTest::qWait(3 * periodMs);
        QCOMPARE(ticks_, 0);
        QCOMPARE(liveSeries(), 0);
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 2, 50 * periodMs);
        timer.Stop();
    }

    // The series fires once more, sees the cancellation and ends without running the callback.
    void stopRightAfterStart()
    {
        CS::RefreshTimer timer(designedPeriod, [this] { tick(); });
        timer.Start();
        timer.Stop();
        QCOMPARE(liveSeries(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(liveSeries(), 0, 50 * periodMs);
        QTest::qWait(2 * periodMs);
        QCOMPARE(ticks_, 0);
    }

    // Only the second start's series runs: five ticks take at least about five periods
    // (two series would reach them in half the time).
    void startStopStart()
    {
        CS::RefreshTimer timer(designedPeriod, [this] { tick(); });
        QElapsedTimer clock;
        clock.start();
        timer.Start();
        timer.Stop();
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 5, 100 * periodMs);
        QVERIFY2(clock.elapsed() >= 5 * periodMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(liveSeries(), 1);
        timer.Stop();
    }

    void twoStartsEndWithOneStop()
    {
        CS::RefreshTimer timer(designedPeriod, [this] { tick(); });
        timer.Start();
        timer.Start();
        QCOMPARE(liveSeries(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 4, 50 * periodMs);
        timer.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(liveSeries(), 0, 50 * periodMs);
        const int after = ticks_;
        QTest::qWait(3 * periodMs);
        QCOMPARE(ticks_, after);
    }

    void restartAfterStop()
    {
        CS::RefreshTimer timer(designedPeriod, [this] { tick(); });
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 1, 50 * periodMs);
        timer.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(liveSeries(), 0, 50 * periodMs);
        const int stopped = ticks_;
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= stopped + 2, 50 * periodMs);
        timer.Stop();
    }

    void stopFromAnotherThread()
    {
        CS::RefreshTimer timer(designedPeriod, [this] { tick(); });
        timer.Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 1, 50 * periodMs);
        std::thread other([&timer] { timer.Stop(); });
        other.join();
        QTRY_COMPARE_WITH_TIMEOUT(liveSeries(), 0, 50 * periodMs);
        const int after = ticks_;
        QTest::qWait(3 * periodMs);
        QCOMPARE(ticks_, after);
    }

    // A timer that goes away takes its series with it: the callback refers to its owner.
    void destroyingEndsTheSeries()
    {
        auto timer = std::make_unique<CS::RefreshTimer>(designedPeriod, [this] { tick(); });
        timer->Start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks_ >= 1, 50 * periodMs);
        timer.reset();
        const int after = ticks_;
        QTRY_COMPARE_WITH_TIMEOUT(liveSeries(), 0, 50 * periodMs);
        QTest::qWait(2 * periodMs);
        QCOMPARE(ticks_, after);
    }

    void callbackRunsOnTheUiThread()
    {
        QThread* seen = nullptr;
        CS::RefreshTimer timer(designedPeriod, [&seen] { seen = QThread::currentThread(); });
        std::thread other([&timer] { timer.Start(); }); // started from elsewhere, ticks on the UI thread
        other.join();
        QTRY_VERIFY_WITH_TIMEOUT(seen != nullptr, 50 * periodMs);
        QCOMPARE(seen, QCoreApplication::instance()->thread());
        timer.Stop();
    }

private:
    void tick() { ++ticks_; }

    int ticks_ = 0;
};

QTEST_GUILESS_MAIN(TestRefreshTimer)
#include "tst_RefreshTimer.moc"
