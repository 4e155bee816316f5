#pragma once
#include <QObject>

class QLocalServer;

namespace Velmora::Linux {

// Debug builds only, for the end-to-end tests: when VELMORA_UI_PROBE names a socket path, the
// application answers "dump" on it with the visible named items of its windows (objectName, the
// rectangle in window coordinates, the text) as one JSON line, so that a test can find where to
// click without fixed pixel positions. Release builds never listen.
class UiProbe : public QObject {
    Q_OBJECT
public:
    static void StartIfAsked(QObject* owner);
    // The dump itself (one JSON object); also for tests of the probe.
    static QByteArray Dump();

private:
    explicit UiProbe(QObject* owner);
    QLocalServer* server_ = nullptr;
};

} // namespace Velmora::Linux
