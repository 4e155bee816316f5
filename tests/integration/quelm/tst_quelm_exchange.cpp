/*
 * Drives the QUELM protocol code against a simulated sensor over TCP and checks both ends: what
 * the call returns and parses, and what the simulator recorded. Command frames go out through
 * exchange or CommTcpSetSsid, whole provisioning runs through provision, and both block in
 * QCoro::waitFor while the event loop keeps turning. Parsed answers land in the members of the
 * QUELM object that made the call. Two in-process servers stand in where the simulator is not
 * enough, one for the cloud's HTTP port and one for exact timing of reply pieces. Waits depend on
 * the process-wide time scale, which initTestCase sets before the tests run.
 */
#include "SensorSimProcess.h"
#include "kit/Config.h"
#include "kit/Timing.h"
#include "services/QUELM.h"

#include <QCoroTask>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

using Velmora::CS::QUELM;
using Velmora::Kit::Timing;

namespace {

// Factor on the protocol's waits: the 3000 ms between provisioning attempts becomes 150 ms. The
// time bounds in the tests are computed from it.
constexpr double Scale = 0.05;
const QHostAddress Sensor("192.168.10.1");
const QString Mac = "001a2b3c4d5e";
// The second network has an empty name. The parser leaves it out, so the tests expect two names
// from these three records.
const QStringList ScanNetworks = {"--network", "1,Home,-40", "--network",
                                  "2,,-70",    "--network",  "3,Office,-55"};

// Every byte from 0 to 255 can occur, so zero bytes and line ends turn up in the data. The array
// starts uninitialised, which is fine because the loop overwrites all of it.
QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// Raw certificate and key bytes, drawn anew for each object. Data() hands them out as base64,
// while the tests compare the received frames with the raw fields, which proves the decoding on
// the way. A test that compares must therefore keep its Cert object.
struct Cert {
    QByteArray pem = randomBytes(864);
    QByteArray key = randomBytes(1192);
    QUELM::CertificateData Data(const QString& sensorId = "S1") const
    {
        return {sensorId, QString::fromLatin1(pem.toBase64()), QString::fromLatin1(key.toBase64())};
    }
};

// Keeps three endings apart: true, false after the attempts are used up, and no result at all
// because an exception stopped the run. In the last case error says which kind.
struct Outcome {
    std::optional<bool> result;
    QString error; // "format", "missing" or empty
};

// The data is taken by value so that the coroutine frame owns it across its suspensions. The two
// expected exceptions become an Outcome the tests can compare; others pass through to the caller.
QCoro::Task<Outcome> provisionCatching(QUELM::CertificateData data)
{
    try {
        const bool ok = co_await QUELM::InitializeTovrin2wSensor(Mac, Sensor, data);
        co_return Outcome{ok, {}};
    } catch (const Velmora::CS::FormatError&) {
        co_return Outcome{std::nullopt, "format"};
    } catch (const Velmora::CS::ArgumentNullError&) {
        co_return Outcome{std::nullopt, "missing"};
    }
}

Outcome provision(const QUELM::CertificateData& data)
{
    return QCoro::waitFor(provisionCatching(data));
}

// The bool speaks only for the exchange. What the reply contained has to be read from q
// afterwards, and may be unset even on true, as scanStatusNotZero shows.
bool exchange(QUELM& q, const QByteArray& frame, const QHostAddress& to = Sensor)
{
    return QCoro::waitFor(q.CommTcp(to, frame));
}

QByteArray codeOnly(int code)
{
    QUELM q;
    return QUELM::GetSendDataFromPayload(q.CreatePayload(code));
}

// Keeps the order of arrival, so comparing the list checks the sequence and the number of frames
// at once. A frame without a code would show up as 0.
QList<int> codes(const QList<QJsonObject>& frames)
{
    QList<int> list;
    for (const auto& f : frames)
        list.append(f.value("code").toInt());
    return list;
}

// The simulator records frame data as hex text; this gives back the raw bytes.
QByteArray dataOf(const QJsonObject& frame)
{
    return QByteArray::fromHex(frame.value("data").toString().toLatin1());
}

// Diagnostic lines written while it lives.
class DiagnosticCapture {
public:
    DiagnosticCapture() { previous = qInstallMessageHandler(&DiagnosticCapture::handler); }
    ~DiagnosticCapture() { qInstallMessageHandler(previous); }
    // Static because a Qt message handler is a plain function with no object to reach. The lines
    // outlive the capture and pile up over several captures, so clear them before starting one.
    static inline QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Messages of other categories are dropped, not passed on to the previous handler, for as
        // long as the capture lives.
        if (context.category && QByteArray(context.category) == "velmora.debug")
            lines.append(message);
    }
    QtMessageHandler previous = nullptr;
};

// Takes one HTTP request and answers 200.
// A stand-in for the local cloud's control port: records each request and answers it with the
// status given for its path (200 otherwise).
class HttpCapture : public QObject {
public:
    struct Request {
        QByteArray line, body;
    };
    HttpCapture()
    {
        // Port 0 lets the system choose a free port. The test reads it back with serverPort() to
        // build the address given to the simulator.
        server.listen(QHostAddress("192.168.10.2"), 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        });
    }
    QTcpServer server;
    QMap<QByteArray, int> statusFor; // path -> status
    QList<Request> requests;

private:
    // TCP may deliver a request in pieces or several together. Unfinished bytes are kept as a
    // property on the socket, so each connection has its own buffer, and the loop answers as many
    // complete requests as the buffer holds.
    void onData(QTcpSocket* s)
    {
        QByteArray buffer = s->property("buffer").toByteArray() + s->readAll();
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                break;
            const QRegularExpression lengthHeader("content-length:\\s*(\\d+)",
                                                  QRegularExpression::CaseInsensitiveOption);
            const auto m = lengthHeader.match(QString::fromLatin1(buffer.left(end)));
            // A request without a Content-Length header counts as having no body.
            const int length = m.hasMatch() ? m.captured(1).toInt() : 0;
            // With the header end found at 120 and a length of 50, the request is complete at 120
            // + 4 + 50 = 174 bytes. Below that, wait for the next readyRead.
            if (buffer.size() < end + 4 + length)
                break;
            const Request r{buffer.left(buffer.indexOf("\r\n")), buffer.mid(end + 4, length)};
            buffer.remove(0, end + 4 + length);
            requests.append(r);
            // The path is the second word of the request line: "POST /_control/sensors/online
            // HTTP/1.1" gives "/_control/sensors/online". It must match the key in statusFor
            // exactly.
            const int status = statusFor.value(r.line.split(' ').value(1), 200);
            const QByteArray body = status == 200 ? R"({"ok":true})" : R"({"ok":false,"error":"no device"})";
            s->write("HTTP/1.1 " + QByteArray::number(status) +
                     " X\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
        s->setProperty("buffer", buffer);
    }
};

// Holds back the rest of a reply until the exchange has been told of the first piece, then puts
// it on the connection before the exchange looks at what is waiting.
class RestBehindFirstPiece : public QObject {
public:
    explicit RestBehindFirstPiece(const QByteArray& reply, int cut)
        : first(reply.left(cut)), rest(reply.mid(cut))
    {
        server.listen(QHostAddress::LocalHost, QUELM::PORT_TCP_SEND);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [this] {
                request += peer->readAll();
                // The code-only request is 5 bytes long and may arrive in parts, so they are added
                // up. A request of another length may never get an answer here.
                if (request.size() == 5)
                    QTimer::singleShot(50, this, [this] {
                        // The 50 ms before this let the event loop go on running the exchange
                        // before the first piece leaves.
                        peer->write(first);
                        peer->flush();
                        armed = true;
                    });
            });
        });
        // Filtering on the application object shows this class the events of the main thread's
        // objects before they are delivered, including those that wake the exchange.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~RestBehindFirstPiece() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool Listening() const { return server.isListening(); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A MetaCall event is a queued call. The first one after the first piece went out is held
        // up here while the rest is written, so the code it wakes finds both pieces waiting.
        // Disarming first makes this happen once.
        if (armed && event->type() == QEvent::MetaCall) {
            armed = false;
            peer->write(rest);
            peer->flush();
            QThread::msleep(20); // let loopback deliver it
        }
        // False lets the event go on to its receiver; swallowing it would leave the exchange
        // asleep.
        return false;
    }

private:
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray request, first, rest;
    bool armed = false;
};

} // namespace

class TestQuelmExchange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString why;
        // When initTestCase fails, Qt Test runs none of the test functions, so nothing uses the
        // fixed addresses outside the test namespace.
        if (!QuelmTest::InTestNamespace(&why))
            QFAIL(qPrintable(why));
        Timing::SetScale(Scale);
    }

    void scanExample()
    {
        START_SIM(sensor, ScanNetworks);
        QUELM q;
        QVERIFY(exchange(q, codeOnly(QUELM::CMD_GET_WIFI_SCAN_RESULT)));
        // The list is optional and must be checked before it is dereferenced; QVERIFY leaves the
        // function when it is unset.
        QVERIFY(q.ssidList);
        QCOMPARE(*q.ssidList, (QStringList{"Home", "Office"}));
        QCOMPARE(codes(sensor.Frames()), QList<int>{0xC0});
    }

    void scanStatusNotZero()
    {
        START_SIM(sensor, ScanNetworks + QStringList{"--scan-status", "1"});
        QUELM q;
        // A non-zero scan status is still a well-formed reply: the exchange succeeds, but no list
        // is stored.
        QVERIFY(exchange(q, codeOnly(QUELM::CMD_GET_WIFI_SCAN_RESULT)));
        QVERIFY(!q.ssidList);
    }

    void firmwareVersion()
    {
        START_SIM(sensor, "--firmware", "2.3.1");
        QUELM q;
        QVERIFY(exchange(q, codeOnly(QUELM::CMD_GET_FW_VERSION)));
        QCOMPARE(q.version, QString("2.3.1"));
    }

    void replyShapes_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("ok");
        // The reply bound is 15 s on the time scale: 750 ms here.
        QTest::newRow("whole reply") << QStringList{} << true;
        QTest::newRow("two pieces with a pause")
            << QStringList{"--split-at", "6", "--split-pause", "200"} << true;
        // The first piece ends with the first record line's CR LF and nothing is waiting: the
        // frame's length field says more is to come.
        QTest::newRow("paused after a record line")
            << QStringList{"--split-after-line", "--split-pause", "200"} << true;
        QTest::newRow("closed after the reply") << QStringList{"--close-after-reply"} << true;
        // The final LF normally ends the read. Without it the close does so too, and the reply
        // counts; left open, the read runs into the bound and fails.
        QTest::newRow("no LF, then closed") << QStringList{"--no-lf", "--close-after-reply"} << true;
        QTest::newRow("no LF, left open") << QStringList{"--no-lf"} << false;
        QTest::newRow("late within the bound") << QStringList{"--delay", "200"} << true;
        // The simulator's delays are real milliseconds: 200 lies inside the 750 ms bound, 2500
        // well outside.
        QTest::newRow("late beyond the bound") << QStringList{"--delay", "2500"} << false;
        QTest::newRow("no reply") << QStringList{"--no-reply"} << false;
        QTest::newRow("4-byte reply") << QStringList{"--short-reply"} << false;
        // Without the close the read above only ends at the bound; here the 4 bytes reach the parser.
        QTest::newRow("4-byte reply, then closed")
            << QStringList{"--short-reply", "--close-after-reply"} << false;
        QTest::newRow("length beyond the data") << QStringList{"--garbled-reply"} << false;
        QTest::newRow("connection dropped") << QStringList{"--refuse-first", "1"} << false;
    }
    void replyShapes()
    {
        QFETCH(QStringList, faults);
        QFETCH(bool, ok);
        START_SIM(sensor, ScanNetworks + faults);
        QUELM q;
        QCOMPARE(exchange(q, codeOnly(QUELM::CMD_GET_WIFI_SCAN_RESULT)), ok);
        // "unset" marks a list that was never filled, which an empty list would hide. A failed
        // exchange must leave it that way.
        const QStringList expected = ok ? QStringList{"Home", "Office"} : QStringList{"unset"};
        QCOMPARE(q.ssidList.value_or(QStringList{"unset"}), expected);
    }

    // The first piece ends in LF, but the rest is already waiting on the connection: read on.
    void restWaitingBehindAnLf()
    {
        const QByteArray text = "1,Home,-40\r\n2,,-70\r\n3,Office,-55\r\n";
        // The text is 12 + 8 + 14 = 34 bytes, so its length fits the single length byte.
        const QByteArray reply =
            QUELM::SetPayloadToCommand(QByteArray::fromHex("C00000") + char(text.size()) + text) + '\n';
        // Seven bytes come before the text, and "1,Home,-40" with CR LF is 12. The cut at 19
        // therefore falls right behind the first record's LF.
        RestBehindFirstPiece sensor(reply, 7 + 12);
        QVERIFY(sensor.Listening());
        QUELM q;
        QVERIFY(exchange(q, codeOnly(QUELM::CMD_GET_WIFI_SCAN_RESULT), QHostAddress::LocalHost));
        QCOMPARE(q.ssidList.value_or(QStringList{"unset"}), (QStringList{"Home", "Office"}));
    }

    // A sensor that never answers: the read waits its whole time-out of 15 s (on the scale),
    // never less, whatever the scale (some give no whole milliseconds).
    void timeOutNeverEarly_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("150 ms") << 0.01;
        // 15000 ms * 0.0123 = 184.5 ms. A time-out cut down to 184 ms would end half a millisecond
        // early and fail the test.
        QTest::newRow("184.5 ms") << 0.0123;
        QTest::newRow("333.3 ms") << 1.0 / 45;
    }
    void timeOutNeverEarly()
    {
        QFETCH(double, scale);
        START_SIM(sensor, "--no-reply");
        Timing::SetScale(scale);
        const qint64 deadlineNs = qint64(QUELM::TIME_OUT_MSEC * scale * 1e6);
        QUELM q;
        // Built before the clock starts, so that only the exchange is measured.
        const QByteArray request = codeOnly(QUELM::CMD_GET_FW_VERSION);
        QElapsedTimer t;
        t.start();
        const bool ok = exchange(q, request);
        const qint64 elapsedNs = t.nsecsElapsed();
        // Put back before the checks, because a failing QVERIFY returns at once and would leave
        // the later tests on the wrong scale.
        Timing::SetScale(Scale);
        QVERIFY(!ok);
        QVERIFY2(
            elapsedNs >= deadlineNs,
            qPrintable(
                QStringLiteral("ended after %1 ms of %2 ms").arg(elapsedNs / 1e6).arg(deadlineNs / 1e6)));
        QVERIFY2(elapsedNs < deadlineNs + 200'000'000, "the time-out came far too late");
    }

    void nobodyListening()
    {
        START_SIM(sensor, "--no-tcp");
        QUELM q;
        QVERIFY(!exchange(q, codeOnly(QUELM::CMD_GET_FW_VERSION)));
        QVERIFY(!QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", "pw", 1))));
    }

    void badCrcRefused()
    {
        START_SIM(sensor);
        QByteArray frame = QUELM::SubTopicCmd("S1", 1);
        // Flips one bit of the last byte, leaving the rest of the frame intact, so the checksum is
        // the only thing wrong.
        frame[frame.size() - 1] = static_cast<char>(frame.back() ^ 0x01);
        QUELM q;
        QVERIFY(!exchange(q, frame));
        const auto records = sensor.Records();
        QCOMPARE(records.size(), 1);
        // The default of true makes a record without the "accepted" field fail the test instead of
        // passing as a refusal.
        QCOMPARE(records[0].value("accepted").toBool(true), false);
        QCOMPARE(records[0].value("reason").toString(), QString("crc"));
    }

    void routerSettings()
    {
        START_SIM(sensor);
        QUELM q;
        QVERIFY(QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", "pass word", 1))));
        // The simulator's record may appear a little after the call returns, hence the retrying
        // compare.
        QTRY_COMPARE_WITH_TIMEOUT(sensor.Frames().size(), 1, 5000);
        const QJsonObject f = sensor.Frames().first();
        QCOMPARE(f.value("code").toInt(), 0xC1);
        QCOMPARE(f.value("arg").toInt(), 1);
        QCOMPARE(dataOf(f), QByteArray("Home,pass word"));
    }

    void provisioning()
    {
        START_SIM(sensor);
        const Cert cert;
        QElapsedTimer t;
        t.start();
        const Outcome outcome = provision(cert.Data());
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.result, std::optional<bool>(true));
        // Four scaled waits are 4 * 150 = 600 ms. All eight frames have to fit in that, which
        // leaves little room for retries.
        QVERIFY(t.elapsed() < Timing::Scaled(std::chrono::milliseconds(3000)).count() * 4);
        const auto frames = sensor.Frames();
        QCOMPARE(codes(frames), (QList<int>{0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46}));
        QList<int> args;
        // Stops at seven: the last frame is checked by its data alone. The comparison of codes
        // above has already ensured that there are eight frames to index.
        for (int i = 0; i < 7; ++i)
            args.append(frames[i].value("arg").toInt());
        QCOMPARE(args, (QList<int>{10, 1, 2, 3, 1, 1, 1}));
        QCOMPARE(dataOf(frames[0]), QUELM::INTERNET_TIME_URL().toLatin1());
        QCOMPARE(dataOf(frames[1]), QByteArray::fromBase64(QUELM::TLS_STRING_ATS().toLatin1()));
        QCOMPARE(dataOf(frames[1]).size(), 837);
        QCOMPARE(dataOf(frames[2]), cert.pem);
        QCOMPARE(dataOf(frames[3]), cert.key);
        QCOMPARE(dataOf(frames[4]), QByteArray("S1"));
        QCOMPARE(dataOf(frames[5]), QByteArray(R"(tovrin2w/S1/%%,{"ZEFRAID":"S1","response":"*"})"));
        QCOMPARE(dataOf(frames[6]), (QUELM::IOT_ENDPOINT() + "," + Mac).toLatin1());
        QCOMPARE(dataOf(frames[7]), QByteArray::fromHex("010523"));
        // One connection per frame.
        QSet<int> connections;
        for (const auto& f : frames)
            connections.insert(f.value("connection").toInt());
        // Eight different connection numbers for eight frames mean that none was reused.
        QCOMPARE(connections.size(), 8);
    }

    // The first frame fails twice: three connections, two waits, then the sequence goes on.
    void retryThenSuccess()
    {
        START_SIM(sensor, "--refuse-first", "2");
        QElapsedTimer t;
        t.start();
        QCOMPARE(provision(Cert().Data()).result, std::optional<bool>(true));
        QVERIFY(t.elapsed() >= 2 * Timing::Scaled(std::chrono::milliseconds(3000)).count());
        const auto records = sensor.Records();
        // Two refused connections plus eight frames. Refused connections appear in Records() but
        // not in Frames().
        QCOMPARE(records.size(), 10);
        QVERIFY(records[0].value("refused").toBool() && records[1].value("refused").toBool());
        QCOMPARE(records[2].value("connection").toInt(), 3);
        QCOMPARE(codes(sensor.Frames()), (QList<int>{0x1A, 0x30, 0x30, 0x30, 0x32, 0x33, 0x31, 0x46}));
    }

    // The subscribe frame never gets an answer: five attempts, then false; nothing after it.
    void giveUp()
    {
        // The fault is limited to code 0x32, so the four frames before it go through normally.
        // Unanswered frames are still recorded, which is how the five attempts can be counted.
        START_SIM(sensor, "--no-reply", "--fault-code", "0x32");
        QElapsedTimer t;
        t.start();
        QCOMPARE(provision(Cert().Data()).result, std::optional<bool>(false));
        QVERIFY(t.elapsed() >= 5 * Timing::Scaled(std::chrono::milliseconds(3000)).count());
        QCOMPARE(codes(sensor.Frames()), (QList<int>{0x1A, 0x30, 0x30, 0x30, 0x32, 0x32, 0x32, 0x32, 0x32}));
    }

    void badCertificateData_data()
    {
        QTest::addColumn<int>(
            "which"); // 0 certificate with PEM lines, 1 key missing, 2 sensor id missing, 3 key not base64
        QTest::addColumn<QString>("error");
        QTest::newRow("certificate with PEM lines") << 0 << "format";
        QTest::newRow("key missing") << 1 << "missing";
        QTest::newRow("sensor id missing") << 2 << "missing";
        QTest::newRow("key not base64") << 3 << "format";
    }
    void badCertificateData()
    {
        QFETCH(int, which);
        QFETCH(QString, error);
        START_SIM(sensor);
        const Cert cert;
        QUELM::CertificateData data = cert.Data();
        if (which == 0)
            data.certificatePem =
                "-----BEGIN CERTIFICATE-----\n" + *data.certificatePem + "\n-----END CERTIFICATE-----\n";
        if (which == 1)
            data.privateKey.reset();
        if (which == 2)
            data.sensorId.reset();
        if (which == 3)
            data.privateKey = "not base64!";
        const Outcome outcome = provision(data);
        QCOMPARE(outcome.error, error);
        // Gives a frame sent by mistake time to arrive. The key is only needed for the fourth
        // frame, so zero records shows that all the data is checked before the first one is sent.
        QTest::qWait(100);
        QCOMPARE(sensor.Records().size(), 0); // not even the first frame went out
    }

    // Certificates, keys, passphrases and frames stay out of the diagnostic lines.
    void diagnosticsCarryNoSecrets()
    {
        // One refused connection brings the retry path, and whatever it logs, into the check.
        START_SIM(sensor, "--refuse-first", "1");
        const Cert cert;
        const QString passphrase = "correct horse battery";
        DiagnosticCapture::lines.clear();
        {
            DiagnosticCapture capture;
            QCOMPARE(provision(cert.Data()).result, std::optional<bool>(true));
            QUELM q;
            QVERIFY(QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", passphrase, 1))));
            QVERIFY(exchange(q, QUELM::SetSsidCmd("", "", 2)));
        }
        const QStringList lines = DiagnosticCapture::lines;
#ifndef NDEBUG
        // Eight frames and one repeated attempt give nine lines. Without this minimum the search
        // for secrets would also pass on an empty log. Builds with NDEBUG skip it.
        QVERIFY(lines.filter("InitializeTovrin2wSensor/").size() >= 9);
#endif
        const QByteArray ats = QUELM::TLS_STRING_ATS().toLatin1();
        // Short prefixes, in base64 and in hex, also catch a line that prints only the beginning
        // of a secret. The piece from position 500 catches one that prints a later part.
        const QList<QByteArray> secrets = {cert.pem.toBase64().left(24),
                                           cert.key.toBase64().left(24),
                                           cert.pem.toHex().left(24),
                                           cert.key.toHex().left(24),
                                           ats.left(24),
                                           ats.mid(500, 24),
                                           QByteArray::fromBase64(ats).toHex().left(24),
                                           passphrase.toLatin1(),
                                           QUELM::SetSsidCmd("Home", passphrase, 1).toHex().left(24)};
        for (const QString& line : lines)
            for (const QByteArray& secret : secrets)
                QVERIFY2(!line.toLatin1().contains(secret), "a diagnostic line carries secret data");
    }

    // Once it has its router and measures, the sensor reports its version to the local cloud and,
    // when the cloud knows it, comes online there; a sensor the cloud does not know stops at the
    // version and keeps serving.
    void reportToCloud_data()
    {
        QTest::addColumn<int>("versionStatus");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("known to the cloud")
            << 200 << QStringList{"/_control/firmware/device", "/_control/sensors/online"};
        QTest::newRow("unknown to the cloud") << 404 << QStringList{"/_control/firmware/device"};
    }
    void reportToCloud()
    {
        QFETCH(int, versionStatus);
        QFETCH(QStringList, paths);
        HttpCapture cloud;
        QVERIFY(cloud.server.isListening());
        // Only the version request gets the row's status; the online request falls back to 200.
        cloud.statusFor.insert("/_control/firmware/device", versionStatus);
        const QString base = QString("http://192.168.10.2:%1/_control/").arg(cloud.server.serverPort());
        START_SIM(sensor, "--firmware", "1.4.2", "--mac", Mac, "--cloud-control", base);
        QCOMPARE(provision(Cert().Data("SENSOR-77")).result, std::optional<bool>(true));
        QTest::qWait(100);
        // Provisioning has already started the measurements, so the missing router is all that
        // holds the report back.
        QVERIFY(cloud.requests.isEmpty()); // no router yet
        QUELM q;
        QVERIFY(QCoro::waitFor(q.CommTcpSetSsid(Sensor, QUELM::SetSsidCmd("Home", "pw", 1))));
        QTRY_COMPARE_WITH_TIMEOUT(cloud.requests.size(), paths.size(), 5000);
        // The wait above ends as soon as the expected number is reached. This pause would reveal a
        // surplus request, such as an online report after the 404.
        QTest::qWait(200);
        QCOMPARE(cloud.requests.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(cloud.requests[i].line, ("POST " + paths[i] + " HTTP/1.1").toLatin1());
        const QJsonObject version = QJsonDocument::fromJson(cloud.requests[0].body).object();
        QCOMPARE(version, (QJsonObject{{"sensorId", "SENSOR-77"}, {"mac", Mac}, {"version", "1.4.2"}}));
        if (paths.size() > 1)
            QCOMPARE(QJsonDocument::fromJson(cloud.requests[1].body).object(),
                     (QJsonObject{{"sensorId", "SENSOR-77"}, {"online", true}}));
        // The simulator notes a report only after the cloud's answer, so its record can lag behind
        // the request seen here.
        QTRY_VERIFY_WITH_TIMEOUT(sensor.Records().last().contains("cloudReport"), 2000);
        // The last report is the online one with 200 when the cloud knows the sensor, otherwise
        // the refused version with 404.
        QCOMPARE(sensor.Records().last().value("status").toInt(), paths.size() > 1 ? 200 : versionStatus);
        // The simulator is still serving.
        QVERIFY(exchange(q, codeOnly(QUELM::CMD_GET_FW_VERSION)));
        QCOMPARE(q.version, QString("1.4.2"));
    }
};

// Supplies a QCoreApplication without a GUI; the event loop, the sockets and the event filter
// above depend on it.
QTEST_GUILESS_MAIN(TestQuelmExchange)
#include "tst_quelm_exchange.moc"
