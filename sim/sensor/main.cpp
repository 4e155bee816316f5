// velmora-sensorsim: a ZEFRA sensor on the local protocol, for tests and the demo.
#include "SensorSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

int intOption(const QCommandLineParser& p, const QString& name, int fallback)
{
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    // Base 0 lets the prefix choose: 0x46 and 70 are the same number, and a leading 0 means octal,
    // so 010 is 8. Text that is not a number ends the program with status 2, without returning to
    // main.
    const int v = p.value(name).toInt(&ok, 0);
    if (!ok) {
        QTextStream(stderr) << "sensorsim: --" << name << " needs a number" << Qt::endl;
        std::exit(2);
    }
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(
        "A ZEFRA sensor on the local protocol: discovery on UDP, framed commands on TCP.");
    p.addHelpOption();
    // Numeric options have no default here; intOption supplies it from its last argument when the
    // option was not given. Options that main reads with value() directly, such as mac and listen,
    // carry theirs in this list.
    p.addOptions({
        {"mac", "MAC address, 12 hex digits.", "hex", "001a2b3c4d5e"},
        {"firmware", "Firmware version the sensor reports.", "text", "1.0.0"},
        {"network", "A scan record \"index,ssid,rssi\" (repeatable).", "line"},
        {"scan-status", "Status byte of the scan reply.", "n"},
        {"listen", "TCP listen address.", "addr", "0.0.0.0"},
        {"no-tcp", "Answer discovery only."},
        {"udp-port", "Discovery port.", "port"},
        {"reply-port", "Port discovery replies go to.", "port"},
        {"tcp-port", "Command port.", "port"},
        {"reply-from", "Answer discovery from this local address (repeatable, in order).", "addr"},
        {"discovery-delay", "Answer discovery this many ms late.", "ms"},
        {"answer-limit", "Answer only the first N discovery requests.", "n"},
        {"discovery-lf", "End discovery replies with a line feed, as TCP replies end."},
        {"record", "Append every frame received to this file, one JSON object a line.", "file"},
        {"refuse-first", "Drop the first N connections at once.", "n"},
        {"split-at", "Send replies in two pieces, the first of this many bytes.", "n"},
        {"split-after-line",
         "Send replies in two pieces, the first ending with the reply's first LF (a record line)."},
        {"split-pause", "Pause between the two pieces.", "ms"},
        {"delay", "Wait this long before replying.", "ms"},
        {"no-reply", "Read commands but never reply."},
        {"no-lf", "Replies lack their final line feed."},
        {"short-reply", "Replies are cut to 4 bytes."},
        {"garbled-reply", "Replies claim more data than they carry."},
        {"close-after-reply", "Close the connection after each reply."},
        {"fault-code", "Apply the reply faults only to this command code (repeatable).", "code"},
        {"router-joined",
         "The sensor joined its router before any command (by WPS): the measurement start alone makes it "
         "report to the cloud."},
        {"cloud-control",
         "Control base of the local cloud (<web>/_control): once it has a router and measures, the sensor "
         "reports its firmware version and comes online there.",
         "url"},
    });
    p.process(app);

    SensorSim::Options o;
    // fromHex skips characters that are not hex digits, so 00:1a:2b:3c:4d:5e gives the same 6
    // bytes as 001a2b3c4d5e. The length has to hold because the discovery reply places one more
    // byte right after the address.
    o.mac = QByteArray::fromHex(p.value("mac").toLatin1());
    if (o.mac.size() != 6) {
        QTextStream(stderr) << "sensorsim: --mac needs 12 hex digits" << Qt::endl;
        return 2;
    }
    o.firmware = p.value("firmware");
    o.networks = p.values("network");
    o.scanStatus = intOption(p, "scan-status", 0);
    o.listen = QHostAddress(p.value("listen"));
    o.tcp = !p.isSet("no-tcp");
    // The fallback is the field's own initial value, which keeps the default ports in one place,
    // the Options structure.
    o.udpPort = static_cast<quint16>(intOption(p, "udp-port", o.udpPort));
    o.replyPort = static_cast<quint16>(intOption(p, "reply-port", o.replyPort));
    o.tcpPort = static_cast<quint16>(intOption(p, "tcp-port", o.tcpPort));
    // The order is kept, because the sensor opens its reply sockets and later sends through them
    // in this order.
    for (const QString& a : p.values("reply-from"))
        o.replyFrom.append(QHostAddress(a));
    o.discoveryDelayMs = intOption(p, "discovery-delay", 0);
    o.answerLimit = intOption(p, "answer-limit", -1);
    o.discoveryLf = p.isSet("discovery-lf");
    o.recordPath = p.value("record");
    o.refuseFirst = intOption(p, "refuse-first", 0);
    o.splitAt = intOption(p, "split-at", 0);
    o.splitAfterLine = p.isSet("split-after-line");
    o.splitPauseMs = intOption(p, "split-pause", 0);
    o.delayMs = intOption(p, "delay", 0);
    o.noReply = p.isSet("no-reply");
    o.noLf = p.isSet("no-lf");
    o.shortReply = p.isSet("short-reply");
    o.garbledReply = p.isSet("garbled-reply");
    o.closeAfterReply = p.isSet("close-after-reply");
    for (const QString& c : p.values("fault-code")) {
        bool ok = false;
        // Base 0 again, so 0xC0 and 192 name the same command, and repeats fall together in the
        // set. A bad code inserts 0 first, but the program ends right after, so that entry is not
        // used.
        o.faultCodes.insert(c.toInt(&ok, 0));
        if (!ok) {
            QTextStream(stderr) << "sensorsim: --fault-code needs a number" << Qt::endl;
            return 2;
        }
    }
    o.routerJoined = p.isSet("router-joined");
    // Left empty without the option, and an empty address keeps maybeReportToCloud from sending
    // anything.
    if (p.isSet("cloud-control"))
        o.cloudControl = QUrl(p.value("cloud-control"));

    // The sensor takes its own copy of the options, so they must be complete here.
    SensorSim::Sensor sensor(o);
    if (!sensor.Start())
        return 1;
    // The sockets are bound by now, so a script waiting for this line can send at once: what
    // arrives before the loop starts is queued by the system. endl also flushes, which a pipe
    // needs.
    QTextStream(stdout) << "ready" << Qt::endl;
    return app.exec();
}
