#pragma once
// Benchmarks that need a real window: an Xvfb of their own, the environment of a child process
// shown on it, and the figure such a child prints.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace Velmora::Bench {

// An Xvfb for the run (a display number of its own choice, no TCP), ended by its process id
// when the object goes. Throws Failure when it does not start.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    QString Name() const { return QStringLiteral(":%1").arg(number_); }

private:
    QProcess xvfb_;
    int number_ = -1;
};

// The environment of a child shown on `display` through xcb: Qt Quick's `backend` (empty: the
// default, OpenGL through Mesa's llvmpipe here), a private runtime folder, and no session bus to
// be started for it (one would outlive the child).
QProcessEnvironment WindowChildEnvironment(const QString& display, const QString& backend,
                                           const QString& runtime);

// Runs `program` and returns the number after the last "<key> " it printed on its standard
// output. Throws Failure when it does not end in time, fails, or prints no such line.
double ChildFigure(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QByteArray& key, int timeoutMs);

} // namespace Velmora::Bench
