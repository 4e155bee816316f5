/*
 * Checks the byte frames exchanged with a sensor, in both directions and without a sensor present.
 * Commands built by QUELM are compared with literal bytes or taken apart by parse(), which reads
 * the frame independently of the code under test. Replies go the other way: the tests wrap a
 * payload with SetPayloadToCommand(), sometimes damage it, and feed it to the discovery parser,
 * ReplyEnd() or TCPResponse(). Most cases are rows of a _data() function whose columns the test of
 * the same name fetches. The rest covers certificate texts, the choice of broadcast networks and
 * the starting state of an instance.
 */
#include "services/QUELM.h"
#include "services/Uty.h"

#include <QCoroTask>
#include <QFile>
#include <QSslCertificate>
#include <QtTest>

using Velmora::CS::QUELM;

namespace {

// The shape of the cloud's certificate record: plain texts, null when the member was absent.
struct CertRecord {
    // Tests fill the members by position, so their order matters: {"S1", "AAEC/w==", QString()}
    // lacks the private key. Only a null QString counts as absent; "" is a present, empty text.
    QString sensorId, certificatePem, privateKey;
};

// Turns the exception that co_await rethrows into a word the caller can compare, since QVERIFY and
// QCOMPARE contain a plain return, which a coroutine may not have. The record is taken by value so
// that it lives in the coroutine's own frame.
QCoro::Task<QString> provisioningError(CertRecord record)
{
    const QString mac = QStringLiteral("001a2b3c4d5e");
    const QHostAddress sensor(QHostAddress::LocalHost);
    try {
        co_await QUELM::InitializeTovrin2wSensor(mac, sensor, record);
    } catch (const Velmora::CS::ArgumentNullError&) {
        co_return "missing";
    } catch (const Velmora::CS::FormatError&) {
        co_return "format";
    }
    co_return "none";
}

// Frames are full of 00 bytes, which would end a plain C string early; written as hex digits they
// survive.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Payload and data of a data-command frame, checked against its own length fields.
struct Parsed {
    // -1 lies outside the byte range 0 to 255, so a frame that parse() rejects can never match an
    // expected code or argument.
    int code = -1, argument = -1;
    QByteArray data;
};
// Expected layout: AA, two length bytes n, then n payload bytes, then the CRC. The payload is
// code, argument, two length bytes d and d data bytes, so the shortest frame has 1 + 2 + 4 + 1 = 8
// bytes. The CRC is not checked here; dataCommands() does that.
Parsed parse(const QByteArray& frame)
{
    Parsed p;
    if (frame.size() < 8 || static_cast<quint8>(frame[0]) != 0xAA)
        return p;
    // Both lengths have their high byte first: 03 49 gives 768 + 73 = 841. Without the casts a
    // byte from 0x80 up could be negative where char is signed.
    const int n = (static_cast<quint8>(frame[1]) << 8) | static_cast<quint8>(frame[2]);
    const int d = (static_cast<quint8>(frame[5]) << 8) | static_cast<quint8>(frame[6]);
    // Each length must account for the frame exactly. Data "S1" has d = 2, n = 6 and a frame of 10
    // bytes; one byte more or less is rejected.
    if (n + 4 != frame.size() || d + 4 != n)
        return p;
    p.code = static_cast<quint8>(frame[3]);
    p.argument = static_cast<quint8>(frame[4]);
    p.data = frame.mid(7, d);
    return p;
}

} // namespace

class TestQuelmFrames : public QObject {
    Q_OBJECT
private slots:
    // The expected bytes are written out in full, CRC included. Other tests compute the CRC with
    // Uty::GetCrc8() itself, so these rows are what would show a change in that function.
    void workedExamples_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QUELM q;
        QTest::newRow("discovery request") << QUELM::GetMacAddressCmd() << hex("AA 00 01 1E 44");
        QTest::newRow("scan request, hand-built")
            << QUELM::GetSendDataFromPayload(q.CreatePayload(0xC0)) << hex("AA 00 01 C0 0F");
        QTest::newRow("start measurement 5") << QUELM::StartMeasurement(5) << hex("AA 00 04 46 01 05 23 1C");
        // Two empty texts still leave the comma between them: data length 00 01, data 2C. A null
        // text must give the same bytes as an empty one, as the next row shows.
        QTest::newRow("clear router settings")
            << QUELM::SetSsidCmd("", "", 2) << hex("AA 00 05 C1 02 00 01 2C F5");
        QTest::newRow("clear router settings, missing texts")
            << QUELM::SetSsidCmd(QString(), QString(), 2) << hex("AA 00 05 C1 02 00 01 2C F5");
        // The interval travels as a single byte, so 0x105 is cut to 05.
        QTest::newRow("start measurement, low byte of interval")
            << QUELM::StartMeasurement(0x105) << QUELM::StartMeasurement(5);
    }
    void workedExamples()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    void codeOnlyPayloads()
    {
        QUELM q;
        // For these codes the payload is the code byte alone, and both framing functions must wrap
        // it identically.
        for (int code : {0x1E, 0xA5, 0xC0, 0xC1, 0xC4}) {
            const QByteArray payload = q.CreatePayload(code);
            QCOMPARE(payload, QByteArray(1, static_cast<char>(code)));
            QCOMPARE(QUELM::GetSendDataFromPayload(payload), QUELM::SetPayloadToCommand(payload));
        }
        // 0x30 is the certificate command, which carries data, so it cannot be made from a code
        // alone.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, q.CreatePayload(0x30));
    }

    // The length field is big-endian and the CRC covers the payload only.
    void framingOfLongPayload()
    {
        // 300 is 0x012C, more than one byte can hold, so a swapped or missing high byte shows. The
        // frame adds AA, two length bytes and the CRC: 304.
        QByteArray payload(300, 'x');
        payload[0] = static_cast<char>(0x31);
        const QByteArray frame = QUELM::SetPayloadToCommand(payload);
        QCOMPARE(frame.size(), 304);
        QCOMPARE(static_cast<quint8>(frame[1]), quint8(0x01));
        QCOMPARE(static_cast<quint8>(frame[2]), quint8(0x2C));
        QCOMPARE(frame.mid(3, 300), payload);
        QCOMPARE(static_cast<quint8>(frame.back()), Velmora::CS::Uty::GetCrc8(payload));
    }

    void dataCommands_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("time servers") << QUELM::TimeUrlSetCmd("a.example,b.example,c.example", 10) << 0x1A
                                      << 10 << QByteArray("a.example,b.example,c.example");
        // Only the low byte of the argument is sent: 0x20A becomes 0x0A.
        QTest::newRow("time servers, low byte")
            << QUELM::TimeUrlSetCmd("t", 0x20A) << 0x1A << 0x0A << QByteArray("t");
        QTest::newRow("broker endpoint") << QUELM::IotCmd("broker.example", "001a2b3c4d5e", 1) << 0x31 << 1
                                         << QByteArray("broker.example,001a2b3c4d5e");
        // The comma stays when the second text is missing, so the data still splits into two
        // fields.
        QTest::newRow("broker endpoint, missing mac")
            << QUELM::IotCmd("h", QString(), 1) << 0x31 << 1 << QByteArray("h,");
        QTest::newRow("subscribe") << QUELM::SubTopicCmd("S1", 1) << 0x32 << 1 << QByteArray("S1");
        QTest::newRow("subscribe, empty") << QUELM::SubTopicCmd("", 0) << 0x32 << 0 << QByteArray();
        QTest::newRow("publish S1") << QUELM::PubTopicCmd("S1", 1) << 0x33 << 1
                                    << QByteArray(R"(tovrin2w/S1/%%,{"ZEFRAID":"S1","response":"*"})");
        QTest::newRow("router, no name selected")
            << QUELM::SetSsidCmd(QString(), "secret", 1) << 0xC1 << 1 << QByteArray(",secret");
        QTest::newRow("router, non-ASCII")
            << QUELM::SetSsidCmd(QStringLiteral("Caf\u00e9-\u5bb6"), QStringLiteral("p\u00e4"), 1) << 0xC1
            << 1 << QByteArray("Caf?-?,p?");
        QTest::newRow("one ? per character beyond the BMP")
            << QUELM::SubTopicCmd(QStringLiteral("a\U0001F600b"), 1) << 0x32 << 1 << QByteArray("a?b");
        // The text is base64 and the frame carries the decoded bytes: AAEC gives 00 01 02 and /w==
        // gives FF. Line breaks, as in the next row, are skipped.
        QTest::newRow("certificate, decoded")
            << QUELM::CreateSetCertCmd("AAEC/w==", 2) << 0x30 << 2 << hex("00 01 02 FF");
        QTest::newRow("certificate, wrapped text")
            << QUELM::CreateSetCertCmd("AAEC\r\n/w==\n", 3) << 0x30 << 3 << hex("00 01 02 FF");
    }
    void dataCommands()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, code);
        QFETCH(int, argument);
        QFETCH(QByteArray, data);
        const Parsed p = parse(frame);
        QCOMPARE(p.code, code);
        QCOMPARE(p.argument, argument);
        QCOMPARE(p.data, data);
        // Three bytes precede the payload and one follows it, so mid(3, size - 4) is exactly what
        // the CRC covers.
        QCOMPARE(static_cast<quint8>(frame.back()),
                 Velmora::CS::Uty::GetCrc8(frame.mid(3, frame.size() - 4)));
    }

    void publishTopicLength_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString("");
        QTest::newRow("S1") << QString("S1");
        QTest::newRow("36 characters") << QString("0f8fad5b-d9cb-469f-a165-70867728950e");
    }
    void publishTopicLength()
    {
        QFETCH(QString, id);
        const Parsed p = parse(QUELM::PubTopicCmd(id, 1));
        // The id appears twice, in the topic and in the JSON. Around it stand 13 bytes of topic
        // and comma and 29 of JSON, 42 in all: "S1" gives 46, the 36-character id 114.
        QCOMPARE(p.data.size(), 42 + 2 * id.size());
        QVERIFY(p.data.startsWith("tovrin2w/" + id.toLatin1() + "/%%,"));
        const auto json = QJsonDocument::fromJson(p.data.mid(13 + id.size()));
        QCOMPARE(json.object().value("ZEFRAID").toString(), id);
        QCOMPARE(json.object().value("response").toString(), QString("*"));
    }

    // An id that would break the JSON object stays a valid object.
    void publishTopicEscapesJson()
    {
        // The quote and the backslash go into the topic as they are but are escaped in the JSON.
        // That adds two bytes, so the length rule of publishTopicLength() does not hold for such
        // an id.
        const QString id = QStringLiteral("a\"b\\c");
        const Parsed p = parse(QUELM::PubTopicCmd(id, 1));
        const QByteArray prefix = "tovrin2w/" + id.toLatin1() + "/%%,";
        QVERIFY(p.data.startsWith(prefix));
        QJsonParseError error{};
        const auto json = QJsonDocument::fromJson(p.data.mid(prefix.size()), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(json.object().value("ZEFRAID").toString(), id);
    }

    // The configured root certificate travels as its 837 DER bytes in an 845-byte frame, and they
    // are the certificate of the system store.
    void rootCertificateFrame()
    {
        const QString ats = QUELM::TLS_STRING_ATS();
        // 1116 base64 characters are 279 groups of four, and 279 * 3 = 837 bytes, so the text has
        // neither fill characters nor line breaks.
        QCOMPARE(ats.size(), 1116);
        const QByteArray frame = QUELM::CreateSetCertCmd(ats, 1);
        QCOMPARE(frame.size(), 845);
        QCOMPARE((static_cast<quint8>(frame[1]) << 8) | static_cast<quint8>(frame[2]), 841);
        const Parsed p = parse(frame);
        QCOMPARE(p.data.size(), 837);
        // The path comes from the environment. With the variable unset the name is empty, open()
        // fails and so does the test; it is not skipped.
        QFile pem(qEnvironmentVariable("VELMORA_ROOT_CA_PEM"));
        QVERIFY2(pem.open(QIODevice::ReadOnly), qPrintable(pem.fileName()));
        const auto certs = QSslCertificate::fromData(pem.readAll(), QSsl::Pem);
        QCOMPARE(certs.size(), 1);
        QCOMPARE(p.data, certs.first().toDer());
        QCOMPARE(certs.first().expiryDate().date(), QDate(2038, 1, 17));
    }

    void certificateTextErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        QTest::newRow("PEM armour") << QString(
                                           "-----BEGIN CERTIFICATE-----\nAAEC/w==\n-----END CERTIFICATE-----")
                                    << false;
        // Six characters leave an incomplete last group. This is refused, not filled up with the
        // two missing = signs.
        QTest::newRow("not a multiple of four") << QString("AAEC/w") << false;
        QTest::newRow("fill in the middle") << QString("AA==AAEC") << false;
        QTest::newRow("url alphabet") << QString("AAEC_w==") << false;
        // A null text is a different error from a malformed one, hence the flag.
        QTest::newRow("missing") << QString() << true;
    }
    void certificateTextErrors()
    {
        QFETCH(QString, text);
        QFETCH(bool, missing);
        // The exception type is a macro argument fixed at compile time, so the row's flag has to
        // choose between two statements.
        if (missing)
            QVERIFY_THROWS_EXCEPTION(Velmora::CS::ArgumentNullError, QUELM::CreateSetCertCmd(text, 2));
        else
            QVERIFY_THROWS_EXCEPTION(Velmora::CS::FormatError, QUELM::CreateSetCertCmd(text, 2));
    }

    void missingTextsThatMustBePresent()
    {
        // Null is refused here, whereas IotCmd() and SetSsidCmd() treat it as empty. SubTopicCmd()
        // does accept an empty text, as a row of dataCommands_data() shows.
        QVERIFY_THROWS_EXCEPTION(Velmora::CS::ArgumentNullError, QUELM::TimeUrlSetCmd(QString(), 10));
        QVERIFY_THROWS_EXCEPTION(Velmora::CS::ArgumentNullError, QUELM::SubTopicCmd(QString(), 1));
    }

    // A certificate record with an absent member fails while the frames are built, before any
    // connection is tried.
    void provisioningRecordWithoutMember()
    {
        QCOMPARE(QCoro::waitFor(provisioningError({"S1", "AAEC/w==", QString()})), QString("missing"));
        QCOMPARE(QCoro::waitFor(provisioningError({QString(), "AAEC/w==", "AAEC/w=="})), QString("missing"));
        // No member is absent, but the key has only six base64 characters, so the key text is held
        // to the same format as the certificate.
        QCOMPARE(QCoro::waitFor(provisioningError({"S1", "AAEC/w==", "AAEC/w"})), QString("format"));
    }

    void configuredValues()
    {
        // The configured value has the comma-separated form that TimeUrlSetCmd() puts into its
        // frame unchanged, so a space after a comma would be sent along.
        const QStringList servers = QUELM::INTERNET_TIME_URL().split(',');
        QCOMPARE(servers.size(), 3);
        for (const QString& s : servers)
            QVERIFY(!s.isEmpty() && !s.contains(' '));
        QVERIFY(!QUELM::IOT_ENDPOINT().isEmpty());
    }

    void discoveryReply_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("mac");
        // The address is payload bytes 2 to 7, counted from 0: after 1E and one more byte come 00
        // 1A 2B 3C 4D 5E. The final 01 is not part of it.
        QTest::newRow("reply") << QUELM::SetPayloadToCommand(hex("1E 00 00 1A 2B 3C 4D 5E 01"))
                               << QString("001a2b3c4d5e");
        // Eight payload bytes are just enough to reach the end of the address. The 07 before it
        // does not affect the result.
        QTest::newRow("shortest reply")
            << QUELM::SetPayloadToCommand(hex("1E 07 AB CD EF 01 02 03")) << QString("abcdef010203");
        QTest::newRow("too short") << QUELM::SetPayloadToCommand(hex("1E 00 00 1A 2B 3C")) << QString();
        QTest::newRow("other code") << QUELM::SetPayloadToCommand(hex("1F 00 00 1A 2B 3C 4D 5E 01"))
                                    << QString();
        // The request has the same code 1E but a payload of one byte, so it is not mistaken for a
        // sensor's answer.
        QTest::newRow("our own request") << QUELM::GetMacAddressCmd() << QString();
        QByteArray wrongHeader = QUELM::SetPayloadToCommand(hex("1E 00 00 1A 2B 3C 4D 5E 01"));
        wrongHeader[0] = 0x55;
        QTest::newRow("other header") << wrongHeader << QString();
        // Sensors end their replies with an LF; what follows the announced frame is not read.
        QTest::newRow("trailing LF") << QUELM::SetPayloadToCommand(hex("1E 00 00 1A 2B 3C 4D 5E 01")) + '\n'
                                     << QString("001a2b3c4d5e");
        QTest::newRow("more after the frame")
            << QUELM::SetPayloadToCommand(hex("1E 00 00 1A 2B 3C 4D 5E 01")) + "\r\nxyz"
            << QString("001a2b3c4d5e");
        // Cutting two bytes removes the CRC and the final 01. The address is still complete, but
        // the frame is shorter than its length field announces, so nothing is returned.
        QTest::newRow("frame cut short")
            << QUELM::SetPayloadToCommand(hex("1E 00 00 1A 2B 3C 4D 5E 01")).chopped(2) << QString();
    }
    void discoveryReply()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, mac);
        const auto parsed = QUELM::ParseDiscoveryReply(datagram);
        QCOMPARE(parsed.value_or(QString()), mac);
        // value_or() alone cannot tell an empty address from no result; this line can.
        QCOMPARE(parsed.has_value(), !mac.isEmpty());
    }

    // Where the TCP read stops: at the end of the frame the length field announces plus its LF,
    // never at an LF inside the frame; bytes that are not a frame stop at their first LF.
    void replyEnd_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("end"); // 0: read on
        const QByteArray text = "1,Home,-40\r\n3,Office,-55\r\n";
        // The text has 12 + 14 = 26 bytes, which fits the single length byte appended here. The
        // payload is then 30 bytes, the frame 34, and the end with its LF 35.
        const QByteArray scan = QUELM::SetPayloadToCommand(hex("C0 00 00") + char(text.size()) + text);
        QTest::newRow("nothing yet") << QByteArray() << 0;
        QTest::newRow("header only") << hex("AA 00") << 0;
        // Seven bytes precede the text and its first line has 12, so the data received so far ends
        // in an LF that belongs to the text. Stopping there would lose the second network.
        QTest::newRow("up to an LF inside the text") << scan.left(7 + 12) << 0;
        QTest::newRow("frame without its LF") << scan << 0;
        QTest::newRow("frame and LF") << scan + '\n' << int(scan.size() + 1);
        QTest::newRow("frame, LF and more") << scan + "\nAA" << int(scan.size() + 1);
        // Length 0 still means a full frame: AA, two length bytes and the CRC make 4, and the LF
        // makes 5.
        QTest::newRow("empty payload") << hex("AA 00 00 00 0A") << 5;
        QTest::newRow("not a frame, no LF") << QByteArray("OK") << 0;
        QTest::newRow("not a frame, to its LF") << QByteArray("OK\nmore\n") << 3;
    }
    void replyEnd()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, end);
        QCOMPARE(QUELM::ReplyEnd(received), qsizetype(end));
    }

    void broadcastNetworks_data()
    {
        using IF = QUELM::InterfaceInfo;
        auto ip = [](const char* a, const char* m) { return qMakePair(QHostAddress(a), QHostAddress(m)); };
        const QString header =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        QTest::addColumn<QList<IF>>("interfaces");
        QTest::addColumn<QString>("routes");
        QTest::addColumn<QStringList>("expected");
        // Addresses in the route table are hex with the lowest byte first: 0101A8C0 is
        // 192.168.1.1. The broadcast address sets the host bits that the mask leaves free, giving
        // 192.168.1.255.
        QTest::newRow("one network with a gateway")
            << QList<IF>{{"eth0", {ip("192.168.1.23", "255.255.255.0")}}}
            << header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            << QStringList{"192.168.1.255"};
        // Each interface drops out for its own reason: lo has no route, eth1 and eth2 have a
        // gateway of zero, ll0 has a link-local address, and v6only has a gateway but no IPv4
        // address.
        QTest::newRow("no gateway, zero gateway, link-local, no IPv4")
            << QList<IF>{{"lo", {ip("127.0.0.1", "255.0.0.0")}},
                         {"eth1", {ip("10.0.0.5", "255.255.255.0")}},
                         {"eth2", {ip("10.1.0.5", "255.255.0.0")}},
                         {"ll0", {ip("169.254.7.2", "255.255.0.0")}},
                         {"v6only", {}}}
            << header + "eth1\t0000000A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                        "eth2\t00000000\t00000000\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                        "ll0\t0000320A\t0107FEA9\t0003\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                        "v6only\t00000000\t0100000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QStringList{};
        QTest::newRow("last address of an interface, interface order, duplicates kept")
            << QList<IF>{{"wlan0", {ip("10.0.0.9", "255.0.0.0"), ip("172.16.5.4", "255.255.240.0")}},
                         {"eth0", {ip("192.168.1.23", "255.255.255.0")}},
                         {"eth1", {ip("192.168.1.40", "255.255.255.0")}}}
            << header + "eth1\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                        "wlan0\t00000000\t010010AC\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QStringList{"172.16.15.255", "192.168.1.255", "192.168.1.255"};
        // Without a route table no gateway is known, so even an interface with a usable address is
        // left out.
        QTest::newRow("unreadable route table")
            << QList<IF>{{"eth0", {ip("192.168.1.23", "255.255.255.0")}}} << QString() << QStringList{};
    }
    void broadcastNetworks()
    {
        QFETCH(QList<QUELM::InterfaceInfo>, interfaces);
        QFETCH(QString, routes);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const auto& n : QUELM::BroadcastNetworksFrom(interfaces, routes))
            got << n.broadcast.toString();
        QCOMPARE(got, expected);
    }

    void broadcastNetworkMembership()
    {
        const QUELM::BroadcastNetwork n{QHostAddress("192.168.10.255"), 0xFFFFFF00u};
        QVERIFY(n.Contains(QHostAddress("192.168.10.1")));
        // An IPv4 sender can be reported in this mapped IPv6 form, for example by a dual-stack
        // socket, and must still be matched.
        QVERIFY(n.Contains(QHostAddress("::ffff:192.168.10.77")));
        QVERIFY(!n.Contains(QHostAddress("192.168.11.1")));
        QVERIFY(!n.Contains(QHostAddress("10.99.0.1")));
    }

    void reply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("ssids"); // QStringList, or invalid for "unset"
        QTest::addColumn<QString>("version");
        // Builds a reply as a sensor sends it: code, status, two length bytes, text, all framed
        // and followed by an LF. Rows that need a wrong length cut the result or spell out the
        // bytes.
        auto frame = [](int code, int status, const QByteArray& text) {
            QByteArray p;
            p.append(char(code))
                .append(char(status))
                .append(char(text.size() >> 8))
                .append(char(text.size() & 0xFF))
                .append(text);
            return QUELM::SetPayloadToCommand(p) + '\n';
        };
        const QByteArray scan = "1,Home,-40\r\n2,,-70\r\n3,Office,-55\r\n";
        // The second line has an empty name and is left out, so two names come from three lines.
        QTest::newRow("scan example")
            << frame(0xC0, 0, scan) << true << QVariant(QStringList{"Home", "Office"}) << "";
        // CR, LF and CRLF each end a line. "3,C" counts without a third field, while "," has an
        // empty name and "stray" no comma, so both are dropped.
        QTest::newRow("scan, mixed line breaks") << frame(0xC0, 0, "1,A,-1\n2,B,-2\r3,C\r\n,\nstray") << true
                                                 << QVariant(QStringList{"A", "B", "C"}) << "";
        QTest::newRow("scan, non-ASCII byte")
            << frame(0xC0, 0, "1,Caf\xE9,-40\r\n") << true << QVariant(QStringList{"Caf?"}) << "";
        // A successful scan that found nothing gives an empty list, whereas a non-zero status
        // leaves the list unset.
        QTest::newRow("scan, empty text") << frame(0xC0, 0, "") << true << QVariant(QStringList{}) << "";
        QTest::newRow("scan, status 1") << frame(0xC0, 1, scan) << true << QVariant() << "";
        // A failed scan is not read past its status.
        QTest::newRow("scan, status 1 without a length")
            << hex("AA 00 02 C0 01 0A") << true << QVariant() << "";
        QTest::newRow("scan, status 1, length beyond the data")
            << hex("AA 00 04 C0 01 00 09 0A") << true << QVariant() << "";
        // With status 0 the text is read, so the missing length is an error; the same bytes with
        // status 1 are accepted above.
        QTest::newRow("scan, status 0 without a length")
            << hex("AA 00 02 C0 00 0A") << false << QVariant() << "";
        QTest::newRow("scan, without the trailing LF")
            << frame(0xC0, 0, "1,X,-1").chopped(1) << true << QVariant(QStringList{"X"}) << "";
        QTest::newRow("version") << frame(0xC4, 0, "2.3.1") << true << QVariant() << "2.3.1";
        QTest::newRow("version, status ignored") << frame(0xC4, 9, "7") << true << QVariant() << "7";
        QTest::newRow("acknowledgement") << frame(0x30, 0, "") << true << QVariant() << "";
        QTest::newRow("4 bytes") << hex("AA 00 00 00") << false << QVariant() << "";
        QTest::newRow("5 bytes, other code") << hex("AA 00 01 31 0A") << true << QVariant() << "";
        // Five bytes are enough for other codes, but a scan reply must at least have a status.
        QTest::newRow("5 bytes, scan code") << hex("AA 00 01 C0 0A") << false << QVariant() << "";
        // Twelve bytes leave 5 of the 10 announced text bytes. The reply is refused rather than
        // read as a shortened name.
        QTest::newRow("scan, length beyond the data")
            << frame(0xC0, 0, "1,Home,-40").left(12) << false << QVariant() << "";
        QTest::newRow("version, length beyond the data")
            << hex("AA 00 05 C4 00 00 09 31 0A") << false << QVariant() << "";
        QTest::newRow("longer than the largest frame")
            << QByteArray(QUELM::MAX_REPLY_BYTES + 1, '\0') << false << QVariant() << "";
    }
    void reply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QVariant, ssids);
        QFETCH(QString, version);
        QUELM q;
        bool threw = false;
        try {
            q.TCPResponse(reply);
        } catch (const Velmora::CS::ReplyFormatError&) {
            threw = true;
        }
        QCOMPARE(!threw, ok);
        // Compared even after an exception: a refused reply must leave the list unset and the
        // version empty.
        QCOMPARE(q.ssidList.has_value(), ssids.isValid());
        if (ssids.isValid())
            QCOMPARE(*q.ssidList, ssids.toStringList());
        QCOMPARE(q.version, version);
    }

    // A non-zero scan status keeps the list of an earlier reply.
    void scanStatusKeepsEarlierList()
    {
        QUELM q;
        q.TCPResponse(QUELM::SetPayloadToCommand(hex("C0 00 00 05") + "1,A,1") + '\n');
        // The second reply carries a well-formed list with B, so a result of A shows that the
        // status was heeded and the earlier list neither replaced nor cleared.
        q.TCPResponse(QUELM::SetPayloadToCommand(hex("C0 01 00 05") + "1,B,1") + '\n');
        QCOMPARE(q.ssidList.value_or(QStringList{"none"}), QStringList{"A"});
    }

    void arraySsid()
    {
        QCOMPARE(QUELM::GetArraySsid({"1,Home,-40", "2,,-70", "3,Office,-55", "", "stray", "4,Lab"}),
                 (QStringList{"Home", "Office", "Lab"}));
    }

    void macText()
    {
        // Takes a whole frame, not a payload: the address starts at byte 5, after AA, two length
        // bytes, the code and one more byte.
        QCOMPARE(QUELM::ConvertMacAddress(hex("AA 00 08 1E 00 00 1A 2B 3C 4D 5E")), QString("001a2b3c4d5e"));
    }

    void macMapKeepsFirstAddress()
    {
        Velmora::CS::ConcurrentMacMap map;
        QVERIFY(map.TryAdd("a", QHostAddress("10.0.0.1")));
        QVERIFY(!map.TryAdd("a", QHostAddress("10.0.0.2")));
        QCOMPARE(map.TryGetValue("a").value(), QHostAddress("10.0.0.1"));
        // Keys are case-sensitive, so lookups need the same lower-case spelling that
        // ConvertMacAddress() produces.
        QVERIFY(!map.TryGetValue("A"));
    }

    void freshInstance()
    {
        QUELM q;
        // The version starts empty but not null, while the list starts unset, which keeps "no scan
        // yet" apart from "nothing found".
        QVERIFY(!q.version.isNull());
        QVERIFY(q.version.isEmpty());
        QVERIFY(!q.ssidList);
        QCOMPARE(q.macIPDict.Count(), 0);
        QVERIFY(q.foundSensorIpAddress.isNull());
    }

    void enumerations()
    {
        using V = Velmora::CS::SELECT_ACTION;
        // The numbers themselves are fixed here: inserting or reordering an enumerator shifts the
        // later ones and fails the test.
        QCOMPARE(int(V::ACTION_DELETE_SENSOR), 0);
        QCOMPARE(int(V::ACTION_CHANGE_NAME), 1);
        QCOMPARE(int(V::ACTION_FW_UPDATE), 2);
        QCOMPARE(int(V::ACTION_UNKNOWN), 3);
        QCOMPARE(int(QUELM::CONNECTION_MODE::CONNECT_BY_AP_MODE), 0);
        QCOMPARE(int(QUELM::CONNECTION_MODE::CONNECT_BY_WPS_MODE), 1);
        QCOMPARE(int(QUELM::CONNECTION_MODE::CONNECT_BY_UNKNOWN), 2);
    }
};

QTEST_GUILESS_MAIN(TestQuelmFrames)
#include "tst_quelm_frames.moc"
