/*
 * Starts an X server, learns its display number from its output and runs child processes against
 * it. The name from XvfbDisplay goes into WindowChildEnvironment, whose result ChildFigure hands
 * to the child. The display object must outlive those children, since its destructor ends the
 * server.
 */
#include "Display.h"

#include "Bench.h"

#include <QElapsedTimer>

namespace Velmora::Bench {

XvfbDisplay::XvfbDisplay()
{
    xvfb_.setProgram(QStringLiteral("Xvfb"));
    // -displayfd 1 makes Xvfb pick a free display and write its number to standard output once it
    // is ready for clients.
    xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24")});
    xvfb_.start();
    if (!xvfb_.waitForStarted(5000))
        throw Failure(QStringLiteral("Xvfb did not start"));
    QElapsedTimer t;
    t.start();
    while (!xvfb_.canReadLine() && t.elapsed() < 10000)
        xvfb_.waitForReadyRead(200);
    bool ok = false;
    // The line "97" gives the name ":97"; an empty read after the wait fails the conversion and
    // throws.
    number_ = QString::fromLatin1(xvfb_.readLine()).trimmed().toInt(&ok);
    // A throw from the constructor skips ~XvfbDisplay, but the QProcess member is still destroyed
    // and kills a running server.
    if (!ok)
        throw Failure(QStringLiteral("Xvfb gave no display number"));
}

XvfbDisplay::~XvfbDisplay()
{
    // Asking first lets the server remove its lock file and socket; the kill is for one that does
    // not react within five seconds.
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000))
        xvfb_.kill();
    xvfb_.waitForFinished(2000);
}

QProcessEnvironment WindowChildEnvironment(const QString& display, const QString& backend,
                                           const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // The removal matters: a QT_QUICK_BACKEND inherited from the calling shell would otherwise
    // replace the default.
    if (backend.isEmpty())
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    else
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), backend);
    return env;
}

double ChildFigure(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QByteArray& key, int timeoutMs)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        throw Failure(QStringLiteral("the child did not end"));
    }
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray marker = key + ' ';
    // Searching from the end lets the last figure win over earlier ones.
    const qsizetype at = out.lastIndexOf(marker);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || at < 0)
        throw Failure(QStringLiteral("the child failed: ") +
                      QString::fromLocal8Bit(child.readAllStandardError()));
    // For "cores 0.4123" and a newline, at is 0, the marker has 6 characters and end is 12, so 6
    // characters are read. Without a closing newline, -1 takes the rest of the output.
    const qsizetype end = out.indexOf('\n', at);
    bool ok = false;
    const double figure =
        out.mid(at + marker.size(), end < 0 ? -1 : end - at - marker.size()).trimmed().toDouble(&ok);
    if (!ok)
        throw Failure(
            QStringLiteral("the child printed no figure after \"%1\"").arg(QString::fromLatin1(key)));
    return figure;
}

} // namespace Velmora::Bench
