#pragma once
// How a start-up child tells when its page is on screen: the time of the last frame of the
// start-up burst, the first one after which the window stays still for SettleMs (a plain Qt
// Charts view draws its series a frame or two after its first, so the first frame alone may show
// an empty plot). It then
// prints "frame <CLOCK_MONOTONIC nanoseconds of that frame>" and quits; the harness measures from
// the child's start to that instant.
#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace Velmora::Bench {

class StartupFrame : public QObject {
public:
    explicit StartupFrame(QQuickWindow* window, int settleMs = 300) : QObject(window), settleMs_(settleMs)
    {
        // frameSwapped may come from the render thread: note the time there, judge it here.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                lastSwapNs_ = MonotonicNs();
                ++frames_;
            },
            Qt::DirectConnection);
        poll_.setInterval(20);
        connect(&poll_, &QTimer::timeout, this, &StartupFrame::check);
        poll_.start();
    }

private:
    static qint64 MonotonicNs()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    void check()
    {
        const qint64 last = lastSwapNs_;
        if (last == 0 || MonotonicNs() - last < qint64(settleMs_) * 1000000)
            return;
        poll_.stop();
        std::printf("frame %lld\n", static_cast<long long>(last));
        std::fflush(stdout);
        std::fprintf(stderr, "%d frames before the window was still\n", int(frames_));
        QCoreApplication::exit(0);
    }

    int settleMs_;
    QTimer poll_;
    std::atomic<qint64> lastSwapNs_{0};
    std::atomic<int> frames_{0};
};

} // namespace Velmora::Bench
