#pragma once
// The benchmarks' harness. A comparison runs a baseline A and a candidate B in alternating pairs
// (A B, B A, A B, ...), takes the ratio B / A of each pair and judges only the median of those
// ratios against its target: a load that comes and goes on the machine moves both runs of a pair
// alike, and one disturbed pair cannot decide the verdict. Each line printed gives the median with
// its minimum and maximum and the number of pairs.
//
//   Velmora::Bench::Run run(argc, argv, "bench_json [--pairs N]");
//   run.Compare("typed / bare", {"bare", [&] { parse(); }}, {"typed", [&] { read(); }},
//               Bench::OptimisedOnly(Bench::AtMost(2.0)));
//   Bench::Launch floor{.program = "velmora-startup-floor", .readyLine = "frame"};
//   run.Compare("kit / floor", {"floor", floor}, {"kit", kitLaunch}, Bench::AtMost(1.2));
//   return run.Finish();                 // 0 met, 1 a target missed, 2 a run failed
//
// A side is a callable: one returning void is timed here (milliseconds, over Options::repeat
// calls); one returning double gives its own figure (a time it measured, a CPU share, a size). A
// side may also be a Launch: a process timed from its start to a line it prints (start-up figures).
// A side that throws fails the run.
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <type_traits>

namespace Velmora::Bench {

// A run that could not give its figure (a child that did not start, a reply that did not check).
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What a median must meet. A target marked optimised-only gives no verdict in a Debug build (the
// figure is printed all the same): it compares code of ours, which Debug leaves unoptimised, with
// Qt's, which is always optimised.
struct Target {
    enum class Kind { None, AtMost, AtLeast };
    Kind kind = Kind::None;
    double limit = 0;
    bool optimisedOnly = false;

    bool Met(double value) const;
    QString Text() const; // "<= 1.20", or empty without a target
};
Target AtMost(double limit);
Target AtLeast(double limit);
Target NoTarget(); // printed only, never judged
Target OptimisedOnly(Target target);

// True in a build with optimisation (any build type but Debug).
bool OptimisedBuild();
QString BuildType();

// CPU time used so far, in milliseconds: by the calling thread, and by the whole process.
double ThreadCpuMs();
double ProcessCpuMs();

// A process timed from its start (just before the fork) to the line `readyLine` on its standard
// output. A child that knows better when its measured point was (a frame it saw swapped, say) may
// print "<readyLine> <ns>", ns being CLOCK_MONOTONIC nanoseconds: the figure then ends there. A
// child that exits by itself is awaited after that line; otherwise it is terminated.
struct Launch {
    QString program;
    QStringList arguments;
    QByteArray readyLine = "ready";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    bool exitsByItself = true;
    int timeoutMs = 30000;
};

// Milliseconds from the start of the process to its ready line; throws Failure when the process
// does not start, ends before that line, or stays silent past the time-out.
double TimeToLine(const Launch& launch);

// One side of a comparison: a name and what gives one figure.
struct Side {
    QString name;
    std::function<double()> sample; // returns the figure of one run
    bool timed = false;             // sample times a void callable: repeat applies

    template <class F>
    requires std::is_invocable_v<F&> Side(QString sideName, F work) : name(std::move(sideName))
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            timed = true;
            sample = [work = std::move(work)]() mutable {
                QElapsedTimer timer;
                timer.start();
                work();
                return timer.nsecsElapsed() / 1e6;
            };
        } else {
            sample = [work = std::move(work)]() mutable { return double(work()); };
        }
    }
    Side(QString sideName, Launch launch);
};

struct Options {
    int pairs = 0;       // this comparison's pairs unless --pairs is given (0: the run's, 21)
    int warmupPairs = 1; // run first, not counted
    int repeat = 1;      // calls per figure of a timed side (the figure is their mean)
    QString unit = QStringLiteral("ms");
};

// Median, minimum and maximum of a series.
struct Summary {
    double median = 0, min = 0, max = 0;
    int count = 0;
};
Summary Summarise(QList<double> values);

enum class Verdict { Met, Missed, NoVerdict, NoTarget, Failed };

struct Comparison {
    QString name, aName, bName, unit;
    QList<double> a, b, ratios; // in run order, pair by pair
    Summary ratio, aSummary, bSummary;
    Target target;
    Verdict verdict = Verdict::NoTarget;
    QString error; // why the run failed
};

class Run {
public:
    // Reads --pairs N (and --help, which prints the usage line and exits); other arguments are
    // left in Arguments(). A bad --pairs prints the usage line and exits with 2.
    Run(int argc, char** argv, QString usage);

    QStringList Arguments() const { return arguments_; }
    int Pairs() const { return pairs_; }

    // Runs A and B in alternating pairs, prints the line of the comparison and keeps its verdict.
    Comparison Compare(const QString& name, Side a, Side b, Target target, Options options = {});

    // A single figure against a target (say the median of one side): printed and judged like a
    // comparison.
    bool Check(const QString& name, double value, const QString& unit, Target target);

    // A failure outside any comparison (a set-up step that did not work).
    void Fail(const QString& message);

    // Prints the result line. 0: every target met (or not judged), 1: a target missed, 2: a run
    // failed.
    int Finish();

private:
    void record(const QString& name, Verdict verdict);

    QString usage_;
    QStringList arguments_;
    int pairs_ = 21;
    bool pairsGiven_ = false;
    QStringList missed_, failed_;
    int unjudged_ = 0;
};

} // namespace Velmora::Bench
