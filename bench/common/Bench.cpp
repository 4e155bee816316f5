/*
 * Samples two sides in turn, reduces the figures to medians and turns the verdicts into an exit
 * code. Compare draws each figure through one, reduces the series with Summarise, lets judge pick
 * the verdict and files it with record. Finish reads only what record has kept, so it must come
 * after the last comparison or check. A side built from a Launch samples through TimeToLine, whose
 * Failure ends that comparison but not the run.
 */
#include "Bench.h"

#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Velmora::Bench {

namespace {

constexpr int DefaultPairs = 21;

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Without the flush, lines sent to a pipe or a file would sit in the C library's buffer until
    // it filled or the program ended.
    std::fflush(stdout);
}

QString figure(double value)
{
    // The magnitude picks the decimals: 123.456 prints as 123.5, 0.41237 as 0.412.
    return QString::number(value, 'f', std::fabs(value) >= 100 ? 1 : 3);
}

QString seriesText(const QString& name, const Summary& s, const QString& unit)
{
    return QStringLiteral("    %1: median %2 %3, min %4, max %5")
        .arg(name, figure(s.median), unit, figure(s.min), figure(s.max));
}

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Met:
        return QStringLiteral("met");
    case Verdict::Missed:
        return QStringLiteral("MISSED");
    case Verdict::NoVerdict:
        return QStringLiteral("no verdict in a Debug build");
    case Verdict::NoTarget:
        return QStringLiteral("no target");
    case Verdict::Failed:
        return QStringLiteral("FAILED");
    }
    return {};
}

Verdict judge(const Target& target, double value)
{
    // The order matters: a target of kind None is reported as such in any build, and the Debug
    // check comes before Met so that an unoptimised figure cannot count as missed.
    if (target.kind == Target::Kind::None)
        return Verdict::NoTarget;
    if (target.optimisedOnly && !OptimisedBuild())
        return Verdict::NoVerdict;
    return target.Met(value) ? Verdict::Met : Verdict::Missed;
}

QString targetText(const Target& target, Verdict verdict)
{
    const QString limit = target.Text();
    return limit.isEmpty() ? verdictText(verdict)
                           : QStringLiteral("target %1: %2").arg(limit, verdictText(verdict));
}

double one(const Side& side, int repeat)
{
    // A side that gives its own figure is sampled once whatever the repeat; a timed side with a
    // repeat of zero or less still runs once.
    if (!side.timed || repeat <= 1)
        return side.sample();
    double total = 0;
    for (int i = 0; i < repeat; ++i)
        total += side.sample();
    return total / repeat;
}

} // namespace

bool Target::Met(double value) const
{
    // Limits are inclusive, so 0.5 meets AtMost(0.5). A NaN fails both comparisons and is judged
    // as missed.
    switch (kind) {
    case Kind::None:
        return true;
    case Kind::AtMost:
        return value <= limit;
    case Kind::AtLeast:
        return value >= limit;
    }
    return false;
}

QString Target::Text() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::AtMost:
        return QStringLiteral("<= ") + QString::number(limit, 'f', 2);
    case Kind::AtLeast:
        return QStringLiteral(">= ") + QString::number(limit, 'f', 2);
    }
    return {};
}

Target AtMost(double limit)
{
    return {Target::Kind::AtMost, limit, false};
}

Target AtLeast(double limit)
{
    return {Target::Kind::AtLeast, limit, false};
}

Target NoTarget()
{
    return {};
}

Target OptimisedOnly(Target target)
{
    // The target came in by value, so this marks a copy and the caller's own target keeps its
    // flag.
    target.optimisedOnly = true;
    return target;
}

QString BuildType()
{
    // The build has to define VELMORA_BUILD_TYPE as a quoted string, because QStringLiteral
    // accepts nothing but a literal.
    return QStringLiteral(VELMORA_BUILD_TYPE);
}

bool OptimisedBuild()
{
    return BuildType().compare(QLatin1StringView("Debug"), Qt::CaseInsensitive) != 0;
}

namespace {
qint64 monotonicNs()
{
    // CLOCK_MONOTONIC is shared by the processes of a machine, which lets TimeToLine compare a
    // child's stamp with its own reading.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
} // namespace

double ThreadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

double ProcessCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

Summary Summarise(QList<double> values)
{
    // An empty series returns here with count 0 and zeros for its figures. The list is a copy, so
    // sorting it leaves the caller's series in run order.
    Summary s;
    s.count = int(values.size());
    if (values.isEmpty())
        return s;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    // An odd count takes the middle value, an even one the mean of the middle two: 1, 2, 3, 4
    // gives 2.5.
    s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    s.min = values.first();
    s.max = values.last();
    return s;
}

double TimeToLine(const Launch& launch)
{
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setProcessEnvironment(launch.environment);
    // Standard error stays apart so that it cannot be mistaken for the ready line and can be
    // quoted in a failure.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Ends a child that still runs, then builds the exception with what it wrote to standard
    // error. Callers format `why` first, so the exit code and error string in it date from before
    // the kill.
    const auto failure = [&](const QString& why) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        const QString stderrText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return Failure(QStringLiteral("%1: %2%3")
                           .arg(launch.program, why,
                                stderrText.isEmpty() ? QString() : QStringLiteral("\n") + stderrText));
    };

    // Read before start(), so the figure includes the launch itself and no honest stamp of the
    // child can be earlier.
    const qint64 startNs = monotonicNs();
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted(launch.timeoutMs))
        throw failure(QStringLiteral("did not start (%1)").arg(process.errorString()));
    double ms = -1;
    // Buffered lines are drained before the state is checked, so a child that prints its ready
    // line and exits at once still gives a figure.
    while (ms < 0) {
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().simplified().split(' ');
            if (words.value(0) != launch.readyLine)
                continue;
            const qint64 nowNs = monotonicNs();
            bool stamped = false;
            // value(1) is empty when the line holds the ready word alone; the conversion then
            // fails and the time of reading stands in for the stamp.
            const qint64 at = words.value(1).toLongLong(&stamped);
            if (stamped && (at < startNs || at > nowNs))
                throw failure(QStringLiteral("gave a time outside its run"));
            // With a start at 5000000000 ns and a stamp of 5120000000 ns the figure is 120 ms.
            ms = ((stamped ? at : nowNs) - startNs) / 1e6;
            break;
        }
        if (ms >= 0)
            break;
        if (process.state() == QProcess::NotRunning)
            throw failure(QStringLiteral("ended before \"%1\" (exit code %2)")
                              .arg(QString::fromUtf8(launch.readyLine))
                              .arg(process.exitCode()));
        // The time-out spans the launch and the whole wait for the line; other output from the
        // child does not restart it.
        const qint64 left = launch.timeoutMs - timer.elapsed();
        if (left <= 0)
            throw failure(QStringLiteral("printed no \"%1\" within %2 ms")
                              .arg(QString::fromUtf8(launch.readyLine))
                              .arg(launch.timeoutMs));
        process.waitForReadyRead(int(left));
    }
    // The next run starts only when this child is gone, so that the two never overlap.
    if (!launch.exitsByItself)
        process.terminate();
    // The ending gets a full time-out of its own, and none of it enters the figure, which is
    // already fixed.
    if (!process.waitForFinished(launch.timeoutMs))
        throw failure(QStringLiteral("did not end after \"%1\"").arg(QString::fromUtf8(launch.readyLine)));
    // Only a child that exits by itself is held to exit code 0; one stopped by terminate() may
    // well report a signal instead.
    if (launch.exitsByItself && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        throw failure(QStringLiteral("ended with exit code %1").arg(process.exitCode()));
    return ms;
}

// `timed` stays false, so Options::repeat does not apply: each sample is one start of the process.
Side::Side(QString sideName, Launch launch)
    : name(std::move(sideName)), sample([launch = std::move(launch)] { return TimeToLine(launch); })
{}

Run::Run(int argc, char** argv, QString usage) : usage_(std::move(usage))
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            print(QStringLiteral("usage: ") + usage_);
            std::exit(0);
        }
        if (arg == QStringLiteral("--pairs")) {
            bool ok = false;
            // A missing number leaves ok false and so ends in the usage line, as do text and
            // values below 1. The ++i keeps the number out of arguments_.
            pairs_ = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]).toInt(&ok) : 0;
            if (!ok || pairs_ < 1) {
                std::fprintf(stderr, "usage: %s\n", qPrintable(usage_));
                std::exit(2);
            }
            pairsGiven_ = true;
            continue;
        }
        arguments_.append(arg);
    }
    if (!pairsGiven_)
        pairs_ = DefaultPairs;
    print(QStringLiteral("%1 build; A and B in alternating pairs, verdict on the median of B / A")
              .arg(BuildType()));
}

Comparison Run::Compare(const QString& name, Side a, Side b, Target target, Options options)
{
    Comparison c;
    c.name = name;
    c.aName = a.name;
    c.bName = b.name;
    c.unit = options.unit;
    c.target = target;
    // --pairs on the command line wins over the comparison's own count: options.pairs of 5 gives 5
    // pairs, but 9 under --pairs 9.
    const int pairs = options.pairs > 0 && !pairsGiven_ ? options.pairs : pairs_;
    try {
        // Warm-up figures are dropped, yet a side that throws here fails the comparison as it
        // would in a counted pair.
        for (int i = 0; i < options.warmupPairs; ++i) {
            one(a, options.repeat);
            one(b, options.repeat);
        }
        for (int i = 0; i < pairs; ++i) {
            double av = 0, bv = 0;
            // Swapping the order each time keeps either side from always running first, on a
            // colder machine.
            if (i % 2 == 0) {
                av = one(a, options.repeat);
                bv = one(b, options.repeat);
            } else {
                bv = one(b, options.repeat);
                av = one(a, options.repeat);
            }
            // Written as !(av > 0) so that NaN is refused along with zero and negative figures;
            // the division below needs a positive av.
            if (!(av > 0) || !std::isfinite(bv))
                throw Failure(QStringLiteral("%1 gave %2, no figure to divide by").arg(a.name).arg(av));
            c.a.append(av);
            c.b.append(bv);
            c.ratios.append(bv / av);
        }
    } catch (const std::exception& e) {
        // The summaries keep their zeros on this path, so callers should look at the verdict
        // before using a median. The recorded failure makes Finish return 2 whatever later checks
        // say.
        c.verdict = Verdict::Failed;
        c.error = QString::fromUtf8(e.what());
        print(QStringLiteral("%1: FAILED: %2").arg(name, c.error));
        record(name, c.verdict);
        return c;
    }
    c.ratio = Summarise(c.ratios);
    c.aSummary = Summarise(c.a);
    c.bSummary = Summarise(c.b);
    // The median of the ratios is judged, not the ratio of the medians. For A 1, 2, 4 and B 3, 2,
    // 4 the ratios are 3, 1, 1 with median 1, while the medians 2 and 3 would give 1.5.
    c.verdict = judge(target, c.ratio.median);
    print(QStringLiteral("%1: median %2, min %3, max %4 (%5 pairs); %6")
              .arg(name, QString::number(c.ratio.median, 'f', 3), QString::number(c.ratio.min, 'f', 3),
                   QString::number(c.ratio.max, 'f', 3))
              .arg(c.ratio.count)
              .arg(targetText(target, c.verdict)));
    print(seriesText(c.aName, c.aSummary, c.unit));
    print(seriesText(c.bName, c.bSummary, c.unit));
    record(name, c.verdict);
    return c;
}

bool Run::Check(const QString& name, double value, const QString& unit, Target target)
{
    const Verdict verdict = judge(target, value);
    print(QStringLiteral("%1: %2 %3; %4").arg(name, figure(value), unit, targetText(target, verdict)));
    record(name, verdict);
    // True also when nothing was judged, with no target or in a Debug build.
    return verdict != Verdict::Missed;
}

void Run::Fail(const QString& message)
{
    print(QStringLiteral("FAILED: ") + message);
    // The message doubles as the name that Finish lists.
    record(message, Verdict::Failed);
}

void Run::record(const QString& name, Verdict verdict)
{
    // Met and NoTarget leave no trace; a verdict withheld in a Debug build is only counted, for
    // the closing line.
    if (verdict == Verdict::Missed)
        missed_.append(name);
    else if (verdict == Verdict::Failed)
        failed_.append(name);
    else if (verdict == Verdict::NoVerdict)
        ++unjudged_;
}

int Run::Finish()
{
    // Failures come first: with one failed and one missed comparison the code is 2, and the missed
    // one is not listed in the result line.
    if (!failed_.isEmpty()) {
        print(QStringLiteral("result: FAILED (%1)").arg(failed_.join(QStringLiteral("; "))));
        return 2;
    }
    if (!missed_.isEmpty()) {
        print(QStringLiteral("result: target MISSED (%1)").arg(missed_.join(QStringLiteral("; "))));
        return 1;
    }
    print(unjudged_ ? QStringLiteral("result: every judged target met (%1 not judged in a Debug build)")
                          .arg(unjudged_)
                    : QStringLiteral("result: every target met"));
    return 0;
}

} // namespace Velmora::Bench
