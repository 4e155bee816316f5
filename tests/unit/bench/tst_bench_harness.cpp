// The benchmark harness's judgement: the order of the runs, the median of the per-pair ratios,
// the verdicts and exit codes, and the timing of child processes to their ready line.
#include "Bench.h"

#include <QtTest>

namespace Bench = Velmora::Bench;

namespace {

// A side that gives the figures of a script in turn and records when it ran.
Bench::Side Scripted(const QString& name, QList<double> figures, QString* order)
{
    auto next = std::make_shared<qsizetype>(0);
    return {name, [=]() -> double {
                order->append(name);
                return figures.at((*next)++ % figures.size());
            }};
}

// The run reads its arguments at once and keeps none of them.
Bench::Run MakeRun(const QStringList& args = {})
{
    QList<QByteArray> storage{"bench"};
    for (const QString& a : args)
        storage.append(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    return Bench::Run(int(argv.size()), argv.data(), QStringLiteral("bench [--pairs N]"));
}

Bench::Launch Shell(const QString& script)
{
    Bench::Launch launch;
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = {QStringLiteral("-c"), script};
    launch.timeoutMs = 5000;
    return launch;
}

} // namespace

class BenchHarness : public QObject {
    Q_OBJECT

private slots:
    void pairsAlternateAfterTheWarmup()
    {
        Bench::Run run = MakeRun({QStringLiteral("--pairs"), QStringLiteral("4"), QStringLiteral("extra")});
        QCOMPARE(run.Arguments(), QStringList{QStringLiteral("extra")});
        QString order;
        run.Compare(QStringLiteral("order"), Scripted(QStringLiteral("A"), {1}, &order),
                    Scripted(QStringLiteral("B"), {1}, &order), Bench::NoTarget(), {.warmupPairs = 1});
        // The warm-up pair, then A B, B A, A B, B A.
        QCOMPARE(order, QStringLiteral("AB"
                                       "AB"
                                       "BA"
                                       "AB"
                                       "BA"));
    }

    // The verdict falls on the median of the ratios of each pair, not on the ratio of the medians:
    // here the sides' medians give 2.0, the pairs' ratios 1.0, 1.0, 1.5, 3.0, 4.0.
    void verdictOnTheMedianOfThePairRatios_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("met") << 1.5 << int(Bench::Verdict::Met) << 0;
        QTest::newRow("missed") << 1.4 << int(Bench::Verdict::Missed) << 1;
    }
    void verdictOnTheMedianOfThePairRatios()
    {
        QFETCH(double, limit);
        QFETCH(int, verdict);
        QFETCH(int, exitCode);
        Bench::Run run = MakeRun({QStringLiteral("--pairs"), QStringLiteral("5")});
        QString order;
        // Pair i runs A's i-th and B's i-th figure (after one warm-up figure each).
        const Bench::Comparison c =
            run.Compare(QStringLiteral("ratio"), Scripted(QStringLiteral("A"), {9, 1, 2, 2, 1, 1}, &order),
                        Scripted(QStringLiteral("B"), {9, 1, 2, 3, 3, 4}, &order), Bench::AtMost(limit));
        QCOMPARE(c.ratios, (QList<double>{1.0, 1.0, 1.5, 3.0, 4.0}));
        QCOMPARE(c.ratio.median, 1.5);
        QCOMPARE(c.ratio.min, 1.0);
        QCOMPARE(c.ratio.max, 4.0);
        QCOMPARE(c.ratio.count, 5);
        QCOMPARE(c.bSummary.median, 3.0);
        QCOMPARE(int(c.verdict), verdict);
        QCOMPARE(run.Finish(), exitCode);
    }

    void targetsAndSummaries()
    {
        QVERIFY(Bench::AtMost(1.2).Met(1.2));
        QVERIFY(!Bench::AtMost(1.2).Met(1.21));
        QVERIFY(Bench::AtLeast(2).Met(2));
        QVERIFY(!Bench::AtLeast(2).Met(1.99));
        const Bench::Summary even = Bench::Summarise({4, 1, 3, 2});
        QCOMPARE(even.median, 2.5);
        QCOMPARE(even.min, 1.0);
        QCOMPARE(even.max, 4.0);
        Bench::Run run = MakeRun();
        QCOMPARE(run.Pairs(), 21);
        // An optimised-only target is judged in every build but Debug.
        const bool passed = run.Check(QStringLiteral("optimised only"), 5, QStringLiteral("ms"),
                                      Bench::OptimisedOnly(Bench::AtMost(1)));
        QCOMPARE(passed, !Bench::OptimisedBuild());
        QCOMPARE(run.Finish(), Bench::OptimisedBuild() ? 1 : 0);
    }

    // A side that fails, or a baseline without a figure to divide by, fails the run (exit 2), also
    // when another target was missed.
    void failuresEndWithTwo()
    {
        Bench::Run run = MakeRun({QStringLiteral("--pairs"), QStringLiteral("3")});
        QString order;
        run.Check(QStringLiteral("missed"), 2, QStringLiteral("ms"), Bench::AtMost(1));
        const Bench::Comparison thrown = run.Compare(
            QStringLiteral("thrown"), Scripted(QStringLiteral("A"), {1}, &order),
            {QStringLiteral("B"), []() -> double { throw Bench::Failure(QStringLiteral("no reply")); }},
            Bench::NoTarget());
        QCOMPARE(int(thrown.verdict), int(Bench::Verdict::Failed));
        QCOMPARE(thrown.error, QStringLiteral("no reply"));
        const Bench::Comparison zero =
            run.Compare(QStringLiteral("zero"), Scripted(QStringLiteral("A"), {0}, &order),
                        Scripted(QStringLiteral("B"), {1}, &order), Bench::NoTarget());
        QCOMPARE(int(zero.verdict), int(Bench::Verdict::Failed));
        QCOMPARE(run.Finish(), 2);
    }

    void timedSidesRepeat()
    {
        Bench::Run run = MakeRun({QStringLiteral("--pairs"), QStringLiteral("2")});
        int calls = 0;
        const Bench::Side counted{QStringLiteral("counted"), [&] { ++calls; }};
        QVERIFY(counted.timed);
        const Bench::Comparison c = run.Compare(QStringLiteral("repeat"), counted, counted, Bench::NoTarget(),
                                                {.warmupPairs = 0, .repeat = 3});
        QCOMPARE(calls, 2 * 2 * 3);
        QCOMPARE(c.a.size(), 2);
    }

    void processesAreTimedToTheirReadyLine()
    {
        // Other output first; the line may come before the child ends.
        const double ms =
            Bench::TimeToLine(Shell(QStringLiteral("echo starting; sleep 0.2; echo ready; sleep 0.1")));
        QVERIFY2(ms >= 150 && ms < 5000, qPrintable(QString::number(ms)));

        // A child that gives the instant itself (CLOCK_MONOTONIC): the figure ends there, not when
        // the line was read half a second later.
        QElapsedTimer whole;
        whole.start();
        const double stamped = Bench::TimeToLine(Shell(QStringLiteral(
            "exec python3 -c 'import time; t = time.monotonic_ns(); time.sleep(0.5); print(\"ready\", t)'")));
        QVERIFY2(stamped > 0 && stamped < whole.elapsed() - 400,
                 qPrintable(QStringLiteral("%1 of %2 ms").arg(stamped).arg(whole.elapsed())));
    }

    void processFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("why");
        QTest::newRow("ends without the line")
            << QStringLiteral("echo almost; echo oops >&2; exit 4")
            << QStringLiteral("ended before \"ready\" (exit code 4)\noops");
        QTest::newRow("fails after the line")
            << QStringLiteral("echo ready; exit 3") << QStringLiteral("exit code 3");
        QTest::newRow("silent") << QStringLiteral("exec sleep 30") << QStringLiteral("printed no");
        QTest::newRow("time from before its start")
            << QStringLiteral("echo 'ready 5'") << QStringLiteral("outside its run");
        QTest::newRow("does not end")
            << QStringLiteral("echo ready; exec sleep 30") << QStringLiteral("did not end");
    }
    void processFailures()
    {
        QFETCH(QString, script);
        QFETCH(QString, why);
        Bench::Launch launch = Shell(script);
        launch.timeoutMs = 1000;
        try {
            Bench::TimeToLine(launch);
            QFAIL("no failure");
        } catch (const Bench::Failure& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(why), e.what());
        }
    }

    // A server that runs until it is told: terminated after its line.
    void serversAreTerminated()
    {
        Bench::Launch launch = Shell(QStringLiteral("echo ready; exec sleep 30"));
        launch.exitsByItself = false;
        QElapsedTimer t;
        t.start();
        QVERIFY(Bench::TimeToLine(launch) >= 0);
        QVERIFY(t.elapsed() < 5000);
    }
};

QTEST_GUILESS_MAIN(BenchHarness)
#include "tst_bench_harness.moc"
