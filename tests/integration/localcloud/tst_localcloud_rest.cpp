// The REST API and the storage bucket of the running local cloud.
#include "Harness.h"

#include <QJsonArray>
#include <QSslKey>
#include <QXmlStreamReader>
#include <QtTest>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// The seeding calls and the sign-ins after them have to send the same text, here and in
// dayFileListOverAYear.
const QString kPassword = QStringLiteral("Passw0rd.ok");

// Reads the API's own result code from the JSON body; 20000 is success. A missing field or a body
// that isn't JSON gives 0, which no test expects, so such an answer fails its comparison.
int code(const Reply& r)
{
    return r.json().value(QStringLiteral("errorCode")).toInt();
}

// Tells whether a PEM private key belongs to the public key in a PEM certificate. Text that can't
// be parsed gives a null pointer and so the answer false.
bool keyFitsCertificate(const QByteArray& keyPem, const QByteArray& certPem)
{
    // A memory BIO reads the caller's bytes in place, so both arrays must outlive the BIOs. They
    // do, as the BIOs are freed before the function returns.
    BIO* kb = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    BIO* cb = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    const bool fits = key && cert && X509_check_private_key(cert, key) == 1;
    // The OpenSSL free functions accept null, so a failed parse needs no branch of its own.
    EVP_PKEY_free(key);
    X509_free(cert);
    BIO_free(kb);
    BIO_free(cb);
    return fits;
}

// Encodes a value for use in a URL. The plus of "+09:00" must become %2B, or the server would read
// it as a space. A slash becomes %2F, which callers that build object paths turn back.
QString encoded(const QString& v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

} // namespace

// One cloud process serves the whole class, and almost every test seeds accounts of its own in it
// to stay apart from the others. The clock, the outbox and the latest firmware are shared, so
// tests that move the clock move it back by the same amount, and the rest compare with what they
// found or use values made unique by serial. The update delay of 30 seconds is what
// firmwareVersionsAndUpdate counts on.
class LocalCloudRest : public QObject {
    Q_OBJECT
    LocalCloudProcess cloud{{QStringLiteral("--update-delay"), QStringLiteral("30")}};
    // Number of accounts seeded so far. Tests also build email addresses, a MAC address and
    // firmware versions from it, so that values don't meet those of an earlier test.
    int serial = 0;

    // What a test needs to act as one user. The sensor ids stand in the order in which the seeding
    // call returned them.
    struct Account {
        QString username, email;
        Tokens tokens;
        QStringList sensors;
    };
    // Creates an account with the given number of sensors and days of past readings, then signs
    // in. The tokens are issued at the cloud's present time, so a test that moves the clock far
    // enough makes them expire.
    Account seeded(int sensors, int days = 7)
    {
        Account a;
        a.email = QStringLiteral("rest%1@example.com").arg(++serial);
        const Reply r = cloud.control("POST", QStringLiteral("/seed"),
                                      {{QStringLiteral("email"), a.email},
                                       {QStringLiteral("password"), kPassword},
                                       {QStringLiteral("sensors"), sensors},
                                       {QStringLiteral("days"), days}});
        a.username = r.json().value(QStringLiteral("username")).toString();
        for (const QJsonValue& v : r.json().value(QStringLiteral("sensors")).toArray())
            a.sensors.append(v.toString());
        // Signing in takes the username returned by the seeding call, not the email address.
        a.tokens = cloud.signIn(a.username, kPassword);
        return a;
    }
    // Sends the id token, the one the API takes; tokenRefusals shows that the access token is
    // turned down.
    Reply api(const QByteArray& method, const QString& path, const Account& a, const QByteArray& body = {})
    {
        return cloud.api(method, path, a.tokens.id, body);
    }
    // What the threshold page saves: the user's own row first, then a friend's, neither approved.
    static QByteArray mailingListBody(const QString& own, const QString& other)
    {
        // One row has null as its approval and the other an empty text. The server has to take
        // both and report both as not approved.
        const QJsonObject body{
            {QStringLiteral("mailingList"),
             QJsonArray{QJsonObject{{QStringLiteral("mailAddress"), own},
                                    {QStringLiteral("approval"), QJsonValue(QJsonValue::Null)},
                                    {QStringLiteral("admin"), true}},
                        QJsonObject{{QStringLiteral("mailAddress"), other},
                                    {QStringLiteral("approval"), QStringLiteral("")},
                                    {QStringLiteral("admin"), false}}}}};
        return QJsonDocument(body).toJson();
    }
    // Fetches the list that belongs to the user as a whole. It reads entry 0 of listSensor without
    // a check, so the answer must hold an entry, as it does even for an account whose list is
    // empty.
    QJsonArray userMailingList(const Account& a)
    {
        return api("GET", QStringLiteral("/user/mailingList"), a)
            .json()
            .value(QStringLiteral("listSensor"))
            .toArray()[0]
            .toObject()
            .value(QStringLiteral("mailingList"))
            .toArray();
    }
    // Shifts the time of the whole cloud, by a negative number to go back. A failed comparison in
    // here leaves just this function, and the calling test goes on.
    void advanceClock(int seconds)
    {
        QCOMPARE(
            cloud.control("POST", QStringLiteral("/clock"), {{QStringLiteral("advanceSeconds"), seconds}})
                .status,
            200);
    }

private slots:
    // Qt Test runs this before the other slots and skips them all if it fails, so no test has to
    // ask whether the cloud is up.
    void initTestCase() { QVERIFY(cloud.start()); }

    // 40100 stands for no token at all, 40101 for one that can't be accepted and 40102 for a good
    // one whose time has passed.
    void tokenRefusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("none") << "none" << 40100;
        QTest::newRow("garbage") << "garbage" << 40101;
        // The API takes the bare token, so the usual scheme word in front makes it invalid.
        QTest::newRow("with scheme word") << "bearer" << 40101;
        QTest::newRow("access token") << "access" << 40101;
        QTest::newRow("forged signature") << "forged" << 40101;
        QTest::newRow("expired") << "expired" << 40102;
    }
    // Starts from a valid token and spoils it in one way per row. The last request repeats the
    // call with the untouched token, which shows that the refusal came from the change and not
    // from the account.
    void tokenRefusals()
    {
        QFETCH(QString, kind);
        QFETCH(int, errorCode);
        const Account a = seeded(1);
        QString token = a.tokens.id;
        // The forged token differs in its last character but one. The last character of base64url
        // text can carry unused bits, so changing that one might leave the signature bytes as they
        // were.
        if (kind == QStringLiteral("none"))
            token.clear();
        else if (kind == QStringLiteral("garbage"))
            token = QStringLiteral("not-a-token");
        else if (kind == QStringLiteral("bearer"))
            token = QStringLiteral("Bearer ") + token;
        else if (kind == QStringLiteral("access"))
            token = a.tokens.access;
        else if (kind == QStringLiteral("forged"))
            token[token.size() - 2] =
                token[token.size() - 2] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
        // The test has no signing key to make an expired token with, so it moves the cloud one
        // second past an hour instead.
        if (kind == QStringLiteral("expired"))
            advanceClock(3601);
        const Reply r = cloud.api("GET", QStringLiteral("/sensors"), token);
        // The clock goes back before anything is compared. A failed comparison leaves the test at
        // once, and the tests after it would otherwise run an hour ahead.
        if (kind == QStringLiteral("expired"))
            advanceClock(-3601);
        QCOMPARE(r.status, 401);
        QCOMPARE(code(r), errorCode);
        QVERIFY(!r.json().contains(QStringLiteral("sensors")));
        // The right token still works.
        QCOMPARE(code(api("GET", QStringLiteral("/sensors"), a)), 20000);
    }

    // Checks the shape of the sensor list: JSON types, field names and order of registration. A
    // number sent as text or a flag sent as 0 or 1 would fail here.
    void sensorListRecords()
    {
        const Account a = seeded(3);
        const Reply r = api("GET", QStringLiteral("/sensors"), a);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(code(r), 20000);
        // The list is an object with the sensor ids as keys, not an array, and each record repeats
        // its id inside.
        const QJsonObject sensors = r.json().value(QStringLiteral("sensors")).toObject();
        QCOMPARE(sensors.keys().size(), 3);
        for (const QString& id : a.sensors) {
            const QJsonObject s = sensors.value(id).toObject();
            QCOMPARE(s.value(QStringLiteral("sensorId")).toString(), id);
            QVERIFY(s.value(QStringLiteral("name")).isString());
            // JSON has a single number type, so isDouble holds for whole numbers too and fails for
            // null and text. The field's name is passed on as the message of a failure.
            for (const char* k : {"interval", "times", "state", "registered", "notify_temp",
                                  "notify_temp_time", "notify_co2", "notify_co2_time"})
                QVERIFY2(s.value(QString::fromLatin1(k)).isDouble(), k);
            for (const char* k : {"notify_temp_on", "notify_co2_on"})
                QVERIFY2(s.value(QString::fromLatin1(k)).isBool(), k);
            // The application's own fields are not the cloud's.
            QVERIFY(!s.contains(QStringLiteral("firmwareVersion")));
            QVERIFY(!s.contains(QStringLiteral("isFirmUp")));
        }
        QVERIFY(sensors.value(a.sensors[0]).toObject().value(QStringLiteral("registered")).toDouble() <
                sensors.value(a.sensors[2]).toObject().value(QStringLiteral("registered")).toDouble());
    }

    // Walks a new sensor through its start: a certificate, which also yields the sensor id, then
    // the first version report, then registration, then readings. Both accounts begin without
    // sensors; the second one is there to be refused.
    void certificateVersionAndRegistration()
    {
        const Account a = seeded(0);
        const Account other = seeded(0);
        // Ten fixed digits and two from serial make the twelve of a MAC address: serial 7 gives
        // 001A2B3C4D07. From serial 100 on the text would be a digit too long. Later calls send it
        // in lower case, so the cloud has to match it without regard to case.
        const QString mac = QStringLiteral("001A2B3C4D%1").arg(serial, 2, 10, QLatin1Char('0'));
        QCOMPARE(code(api("GET", QStringLiteral("/sensors/cert?mac=xyz"), a)), 40000);
        const Reply cert = api("GET", QStringLiteral("/sensors/cert?mac=") + mac, a);
        QCOMPARE(code(cert), 20000);
        const QJsonObject c = cert.json();
        const QString sensorId = c.value(QStringLiteral("sensorId")).toString();
        QVERIFY(!sensorId.isEmpty());
        QCOMPARE(c.value(QStringLiteral("certificateId")).toString().size(), 64);
        // Certificate and key arrive as base64 of the PEM text, so decoding gives PEM and not raw
        // DER bytes.
        const QByteArray pem =
            QByteArray::fromBase64(c.value(QStringLiteral("certificatePem")).toString().toLatin1());
        const QByteArray key =
            QByteArray::fromBase64(c.value(QStringLiteral("privateKey")).toString().toLatin1());
        QVERIFY(pem.startsWith("-----BEGIN CERTIFICATE-----"));
        const QSslCertificate parsed(pem);
        QVERIFY(!parsed.isNull());
        // The common name ties the certificate to its sensor, so it must be the id from the same
        // answer.
        QCOMPARE(parsed.subjectInfo(QSslCertificate::CommonName).value(0), sensorId);
        const QSslKey privateKey(key, QSsl::Rsa);
        QVERIFY(!privateKey.isNull());
        QCOMPARE(privateKey.length(), 2048);
        QCOMPARE(parsed.issuerInfo(QSslCertificate::CommonName).value(0),
                 QStringLiteral("Velmora local cloud CA"));
        QVERIFY(keyFitsCertificate(key, pem));
        // Every request makes a new key pair.
        const QJsonObject again = api("GET", QStringLiteral("/sensors/cert?mac=") + mac, a).json();
        // The same MAC address keeps its sensor id across requests, while certificate and key are
        // new. The first key must not fit the second certificate.
        QCOMPARE(again.value(QStringLiteral("sensorId")).toString(), sensorId);
        QVERIFY(again.value(QStringLiteral("certificateId")) != c.value(QStringLiteral("certificateId")));
        QVERIFY(!keyFitsCertificate(
            key,
            QByteArray::fromBase64(again.value(QStringLiteral("certificatePem")).toString().toLatin1())));

        // Before the sensor reports, the version is absent; then it is what the sensor reported.
        Reply v = api("GET", QStringLiteral("/version/sensors/") + sensorId, a);
        QCOMPARE(code(v), 20000);
        // isNull holds for JSON null and not for a missing key, so the answer has to carry version
        // with the value null.
        QVERIFY(v.json().value(QStringLiteral("version")).isNull());
        // Plays the sensor's part: the control interface reports a version for the MAC address as
        // the device would.
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/firmware/device"),
                              {{QStringLiteral("mac"), mac.toLower()},
                               {QStringLiteral("version"), QStringLiteral("1.0.0")},
                               {QStringLiteral("versionTime"), 20240101}})
                     .status,
                 200);
        v = api("GET", QStringLiteral("/version/sensors/") + sensorId, a);
        QCOMPARE(v.json().value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0"));
        QCOMPARE(v.json().value(QStringLiteral("versionTime")).toInt(), 20240101);
        // The sensor exists, but for another account the answer is the same 40400 as for an
        // unknown one.
        QCOMPARE(code(api("GET", QStringLiteral("/version/sensors/") + sensorId, other)), 40400);

        // A complete, valid record that the refused variants below are copied from. Its
        // certificate id comes from the first certificate, which must still be accepted after a
        // second one was issued.
        QJsonObject reg{{QStringLiteral("name"), QStringLiteral("Kitchen")},
                        {QStringLiteral("sensorId"), sensorId},
                        {QStringLiteral("mac"), mac.toLower()},
                        {QStringLiteral("snsEndpointArn"), QStringLiteral("")},
                        {QStringLiteral("certificateId"), c.value(QStringLiteral("certificateId"))},
                        {QStringLiteral("interval"), 1},
                        {QStringLiteral("times"), 5},
                        {QStringLiteral("state"), 1}};
        auto post = [&](const QJsonObject& o) {
            return api("POST", QStringLiteral("/sensors"), a,
                       QJsonDocument(o).toJson(QJsonDocument::Compact));
        };
        // Each variant starts from reg again, so it has exactly one wrong field and the code
        // returned can be traced to that field.
        QJsonObject bad = reg;
        bad.insert(QStringLiteral("interval"), QStringLiteral("1"));
        QCOMPARE(code(post(bad)), 40000);
        bad = reg;
        bad.insert(QStringLiteral("certificateId"), QStringLiteral("0000"));
        QCOMPARE(code(post(bad)), 40000);
        bad = reg;
        // An unknown sensor id has a code of its own, 40402, while a wrong type or certificate id
        // gives 40000.
        bad.insert(QStringLiteral("sensorId"), QStringLiteral("zefra-unknown"));
        QCOMPARE(code(post(bad)), 40402);
        // The first body is cut off in the middle; the second is valid JSON but not an object.
        // Both count as a bad request.
        QCOMPARE(code(api("POST", QStringLiteral("/sensors"), a, "{\"name\":")), 40000);
        QCOMPARE(code(api("POST", QStringLiteral("/sensors"), a, "null")), 40000);
        // The same record succeeds after five refusals, so none of them may have used up the
        // certificate or the sensor id.
        const Reply ok = post(reg);
        QCOMPARE(code(ok), 20000);
        QCOMPARE(ok.json().value(QStringLiteral("sensorId")).toString(), sensorId);
        const QJsonObject s = api("GET", QStringLiteral("/sensors"), a)
                                  .json()
                                  .value(QStringLiteral("sensors"))
                                  .toObject()
                                  .value(sensorId)
                                  .toObject();
        QCOMPARE(s.value(QStringLiteral("name")).toString(), QStringLiteral("Kitchen"));
        QCOMPARE(s.value(QStringLiteral("interval")).toInt(), 1);
        QCOMPARE(s.value(QStringLiteral("times")).toInt(), 5);
        QCOMPARE(s.value(QStringLiteral("state")).toInt(), 1);
        QCOMPARE(s.value(QStringLiteral("certificateId")), c.value(QStringLiteral("certificateId")));
        // A registered sensor starts producing readings.
        QVERIFY(api("GET", QStringLiteral("/data/") + sensorId + QStringLiteral("/now?mode="), a)
                    .json()
                    .value(QStringLiteral("sensor"))
                    .isObject());
    }

    // The limit is applied at registration. A certificate can still be asked for with ten sensors
    // in place, and its sensor id is then refused with 40300.
    void atMostTenSensors()
    {
        const Account a = seeded(10);
        const Reply cert = api("GET", QStringLiteral("/sensors/cert?mac=00aa00bb00cc"), a);
        const QJsonObject reg{{QStringLiteral("sensorId"), cert.json().value(QStringLiteral("sensorId"))},
                              {QStringLiteral("name"), QStringLiteral("Eleventh")}};
        const Reply r = api("POST", QStringLiteral("/sensors"), a, QJsonDocument(reg).toJson());
        QCOMPARE(code(r), 40300);
        // The count is read again to show that the refused registration left nothing behind.
        QCOMPARE(api("GET", QStringLiteral("/sensors"), a)
                     .json()
                     .value(QStringLiteral("sensors"))
                     .toObject()
                     .size(),
                 10);
    }

    // Changes a sensor, tries changes that must be refused, then deletes it. The sensor list is
    // read after each stage, as the result code alone doesn't show what was stored.
    void patchAndDelete()
    {
        const Account a = seeded(2);
        const QString id = a.sensors[0];
        // A full record as the base for the refused ones below. A null certificate id is accepted
        // here, though registration turns down a wrong one.
        const QJsonObject patch{{QStringLiteral("name"), QStringLiteral("Office")},
                                {QStringLiteral("sensorId"), id},
                                {QStringLiteral("snsEndpointArn"), QStringLiteral("")},
                                {QStringLiteral("certificateId"), QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("interval"), 1},
                                {QStringLiteral("times"), 5},
                                {QStringLiteral("state"), 1},
                                {QStringLiteral("notify_temp"), 30},
                                {QStringLiteral("notify_temp_time"), 15},
                                {QStringLiteral("notify_temp_on"), true},
                                {QStringLiteral("notify_co2"), 1500},
                                {QStringLiteral("notify_co2_time"), 20},
                                {QStringLiteral("notify_co2_on"), true}};
        QCOMPARE(code(api("PATCH", QStringLiteral("/sensors/") + id, a, QJsonDocument(patch).toJson())),
                 20000);
        QJsonObject s = api("GET", QStringLiteral("/sensors"), a)
                            .json()
                            .value(QStringLiteral("sensors"))
                            .toObject()
                            .value(id)
                            .toObject();
        QCOMPARE(s.value(QStringLiteral("name")).toString(), QStringLiteral("Office"));
        QCOMPARE(s.value(QStringLiteral("notify_co2")).toInt(), 1500);
        QCOMPARE(s.value(QStringLiteral("notify_co2_on")).toBool(), true);
        QCOMPARE(s.value(QStringLiteral("notify_temp_time")).toInt(), 15);

        // Flags must be real JSON booleans, so 1 is not taken for true.
        QJsonObject wrong = patch;
        wrong.insert(QStringLiteral("notify_co2_on"), 1);
        QCOMPARE(code(api("PATCH", QStringLiteral("/sensors/") + id, a, QJsonDocument(wrong).toJson())),
                 40000);
        wrong = patch;
        // The threshold has to be a whole number; 1.5 is refused and not rounded.
        wrong.insert(QStringLiteral("notify_co2"), 1.5);
        QCOMPARE(code(api("PATCH", QStringLiteral("/sensors/") + id, a, QJsonDocument(wrong).toJson())),
                 40000);
        wrong = patch;
        // The id in the body must agree with the one in the path. This one belongs to the same
        // account, so the mismatch is what is refused, not the access.
        wrong.insert(QStringLiteral("sensorId"), a.sensors[1]);
        QCOMPARE(code(api("PATCH", QStringLiteral("/sensors/") + id, a, QJsonDocument(wrong).toJson())),
                 40000);
        QCOMPARE(code(api("PATCH", QStringLiteral("/sensors/zefra-none"), a, QJsonDocument(patch).toJson())),
                 40400);
        s = api("GET", QStringLiteral("/sensors"), a)
                .json()
                .value(QStringLiteral("sensors"))
                .toObject()
                .value(id)
                .toObject();
        // Still 1500, so the refused 1.5 wasn't stored, not even in part.
        QCOMPARE(s.value(QStringLiteral("notify_co2")).toInt(), 1500);

        const Reply del = api("DELETE", QStringLiteral("/sensors/") + id, a);
        QCOMPARE(code(del), 20000);
        QVERIFY(!api("GET", QStringLiteral("/sensors"), a)
                     .json()
                     .value(QStringLiteral("sensors"))
                     .toObject()
                     .contains(id));
        // Deleting twice is an error and not a silent success, and the readings can't be reached
        // any more either.
        QCOMPARE(code(api("DELETE", QStringLiteral("/sensors/") + id, a)), 40400);
        QCOMPARE(code(api("GET", QStringLiteral("/data/") + id + QStringLiteral("/now?mode="), a)), 40400);
    }

    // Follows one sensor from online to offline and back. An offline sensor is no error: the
    // answer keeps the code 20000 and has null in place of the reading.
    void currentReadingAndOffline()
    {
        const Account a = seeded(1);
        const QString id = a.sensors[0];
        Reply r = api("GET", QStringLiteral("/data/") + id + QStringLiteral("/now?mode="), a);
        QCOMPARE(code(r), 20000);
        QVERIFY(r.json().value(QStringLiteral("finishCode")).isDouble());
        QVERIFY(r.json().value(QStringLiteral("time")).isString());
        const QJsonObject s = r.json().value(QStringLiteral("sensor")).toObject();
        QVERIFY(QDateTime::fromString(s.value(QStringLiteral("datetime")).toString(), Qt::ISODate).isValid());
        QVERIFY(s.value(QStringLiteral("Temperature")).isDouble());
        QVERIFY(s.value(QStringLiteral("Humidity")).isDouble());
        const double co2 = s.value(QStringLiteral("CO2")).toDouble();
        // Casting to an integer and back changes any value with a fraction, so equality proves
        // that CO2 is a whole number.
        QCOMPARE(co2, double(qint64(co2)));
        QVERIFY(co2 >= 400 && co2 < 5000);
        QVERIFY(s.value(QStringLiteral("Humidity")).toDouble() > 0 &&
                s.value(QStringLiteral("Humidity")).toDouble() < 100);

        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/sensors/online"),
                              {{QStringLiteral("sensorId"), id}, {QStringLiteral("online"), false}})
                     .status,
                 200);
        // Comparing with QJsonValue(false) checks the type as well; a missing field is undefined
        // and would not equal false.
        QCOMPARE(cloud.control("GET", QStringLiteral("/sensors/online?sensorId=") + id)
                     .json()
                     .value(QStringLiteral("online")),
                 QJsonValue(false));
        // Eleven minutes without a reading are enough for the current reading to be gone.
        advanceClock(11 * 60);
        r = api("GET", QStringLiteral("/data/") + id + QStringLiteral("/now?mode="), a);
        QCOMPARE(code(r), 20000);
        QVERIFY(r.json().value(QStringLiteral("sensor")).isNull());
        // The offline minutes have no readings in the day list either.
        const QJsonArray day =
            api("GET", QStringLiteral("/data/") + id + QStringLiteral("/day?start=&end="), a)
                .json()
                .value(QStringLiteral("data"))
                .toArray();
        QVERIFY(!day.isEmpty());
        const QDateTime lastReading = QDateTime::fromString(
            day.last().toObject().value(QStringLiteral("datetime")).toString(), Qt::ISODate);
        // The test's own clock doesn't move with the cloud's, so the 11 minutes are added by hand.
        // The last reading is from before the switch, at least 11 minutes back by the cloud's
        // clock, and the check asks for 10.
        QVERIFY(lastReading.secsTo(QDateTime::currentDateTimeUtc().addSecs(11 * 60)) >= 10 * 60);
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/sensors/online"),
                              {{QStringLiteral("sensorId"), id}, {QStringLiteral("online"), true}})
                     .status,
                 200);
        QCOMPARE(cloud.control("GET", QStringLiteral("/sensors/online?sensorId=") + id)
                     .json()
                     .value(QStringLiteral("online")),
                 QJsonValue(true));
        // A minute counts by its start, so the one in which the sensor came back may still be
        // offline. A further 60 seconds bring a minute that starts online.
        advanceClock(60);
        QVERIFY(api("GET", QStringLiteral("/data/") + id + QStringLiteral("/now?mode="), a)
                    .json()
                    .value(QStringLiteral("sensor"))
                    .isObject());
        // Takes back both steps, 11 minutes and 1 minute.
        advanceClock(-12 * 60);
    }

    // Checks the list of minute readings for the last hour, for the default range and for an open
    // start, then the ranges that must be refused.
    void dayReadings()
    {
        const Account a = seeded(1);
        const QString id = a.sensors[0];
        // The application asks for the last hour with seven fraction digits and a local offset.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600).toOffsetFromUtc(9 * 3600);
        // Three digits of milliseconds and the literal 0000 make seven fraction digits. The offset
        // is literal too, and agrees with the shift to UTC+9 made just above.
        const QString startText = start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'0000+09:00'"));
        const Reply r =
            api("GET", QStringLiteral("/data/%1/day?start=%2&end=").arg(id, encoded(startText)), a);
        QCOMPARE(code(r), 20000);
        QCOMPARE(r.json().value(QStringLiteral("sensorId")).toString(), id);
        const QJsonArray data = r.json().value(QStringLiteral("data")).toArray();
        // An hour holds 60 readings. One more or less is allowed because a minute may begin
        // between taking the time here and the cloud's answer.
        QVERIFY2(data.size() >= 59 && data.size() <= 61, qPrintable(QString::number(data.size())));
        QDateTime previous;
        for (const QJsonValue& v : data) {
            const QJsonObject o = v.toObject();
            const QDateTime t =
                QDateTime::fromString(o.value(QStringLiteral("datetime")).toString(), Qt::ISODate);
            QVERIFY(t.isValid());
            QVERIFY(t >= start.addSecs(-1));
            // Neighbouring readings lie exactly one minute apart, with no gap and no repeat. The
            // first one has nothing before it to compare with.
            if (previous.isValid())
                QCOMPARE(previous.secsTo(t), 60);
            previous = t;
            QVERIFY(o.value(QStringLiteral("CO2")).isDouble());
            QVERIFY(o.value(QStringLiteral("Temperature")).isDouble());
        }
        // The current reading is the last of the day list.
        const QJsonObject now = api("GET", QStringLiteral("/data/") + id + QStringLiteral("/now?mode="), a)
                                    .json()
                                    .value(QStringLiteral("sensor"))
                                    .toObject();
        QCOMPARE(now, data.last().toObject());

        // An empty start and end stand for the last 24 hours, so about 1440 readings are expected,
        // again with one minute of play.
        const QJsonArray whole =
            api("GET", QStringLiteral("/data/") + id + QStringLiteral("/day?start=&end="), a)
                .json()
                .value(QStringLiteral("data"))
                .toArray();
        QVERIFY(whole.size() >= 1439 && whole.size() <= 1441);
        // With just an end given, the list runs up to that minute and includes it. The last item
        // must therefore equal the first one of the hour fetched before, in every field.
        const Reply older =
            api("GET",
                QStringLiteral("/data/%1/day?start=&end=%2")
                    .arg(id, encoded(data.first().toObject().value(QStringLiteral("datetime")).toString())),
                a);
        QCOMPARE(older.json().value(QStringLiteral("data")).toArray().last().toObject(),
                 data.first().toObject());

        // Three refusals: a start that is no time, a range of a whole year, and an end before its
        // start.
        QCOMPARE(code(api("GET", QStringLiteral("/data/%1/day?start=yesterday&end=").arg(id), a)), 40000);
        QCOMPARE(
            code(api(
                "GET",
                QStringLiteral("/data/%1/day?start=2020-01-01T00:00:00Z&end=2021-01-01T00:00:00Z").arg(id),
                a)),
            40000);
        QCOMPARE(
            code(api(
                "GET",
                QStringLiteral("/data/%1/day?start=2026-01-02T00:00:00Z&end=2026-01-01T00:00:00Z").arg(id),
                a)),
            40000);
    }

    // Follows a day file from the API to the storage: the API names the bucket and key, the
    // account's credentials sign the download, and the content is compared with the day list.
    // After that come the ways in which the storage must say no, each told apart by its error
    // code.
    void dayFilesInStorage()
    {
        const Account a = seeded(1, 5);
        const Account other = seeded(1, 5);
        const QString id = a.sensors[0];
        const QDate today = QDateTime::currentDateTimeUtc().date();
        // From three days ago to yesterday, both included, makes three files. Five days of seeded
        // readings cover them fully.
        const QString start = today.addDays(-3).toString(Qt::ISODate) + QStringLiteral("T00:00:00Z");
        const QString end = today.addDays(-1).toString(Qt::ISODate) + QStringLiteral("T00:00:00Z");
        const Reply r =
            api("GET",
                QStringLiteral("/data/%1/day/csv?start=%2&end=%3").arg(id, encoded(start), encoded(end)), a);
        QCOMPARE(code(r), 20000);
        const QString bucket = r.json().value(QStringLiteral("bucket")).toString();
        QCOMPARE(bucket, cloud.appConfig().value(QStringLiteral("BUCKET_NAME")).toString());
        const QJsonArray list = r.json().value(QStringLiteral("urlList")).toArray();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].toObject().value(QStringLiteral("datetime")).toString(), start);
        // The last entry is yesterday. That day is over, so its file has a line for each minute.
        const QString key = list[2].toObject().value(QStringLiteral("CsvDay")).toString();

        const Credentials mine = cloud.credentials(a.tokens.id);
        const QString base = cloud.appConfig().value(QStringLiteral("STORAGE_ENDPOINT")).toString();
        // encoded also turns the slashes of the key into %2F. They are put back as path
        // separators, while the space in the file name stays %20.
        const QUrl object(base + '/' + bucket + '/' +
                          encoded(key).replace(QStringLiteral("%2F"), QStringLiteral("/")));
        Reply file = cloud.signedRequest("GET", object, QStringLiteral("s3"), mine);
        QCOMPARE(file.status, 200);
        // The text ends with a line break, which would leave an empty last piece; SkipEmptyParts
        // drops it.
        const QStringList lines =
            QString::fromUtf8(file.body).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 1440);
        QCOMPARE(lines[0], QStringLiteral("\"datetime\",\"Temperature\",\"Humidity\",\"CO2\""));
        // A line of the file is the reading of the day list for the same minute.
        const QString noon = today.addDays(-1).toString(Qt::ISODate) + QStringLiteral("T12:00:00Z");
        // %2 appears twice and is replaced in both places, so start and end are the same minute
        // and the list holds one reading.
        const QJsonObject reading =
            api("GET", QStringLiteral("/data/%1/day?start=%2&end=%2").arg(id, encoded(noon)), a)
                .json()
                .value(QStringLiteral("data"))
                .toArray()
                .first()
                .toObject();
        QCOMPARE(lines[1 + 720], QStringLiteral("\"%1\",%2,%3,%4")
                                     .arg(noon)
                                     .arg(reading.value(QStringLiteral("Temperature")).toDouble(), 0, 'f', 1)
                                     .arg(reading.value(QStringLiteral("Humidity")).toDouble(), 0, 'f', 1)
                                     .arg(reading.value(QStringLiteral("CO2")).toInt()));

        QCOMPARE(cloud.signedRequest("HEAD", QUrl(base + '/' + bucket), QStringLiteral("s3"), mine).status,
                 200);
        QCOMPARE(cloud
                     .signedRequest("HEAD", QUrl(base + QStringLiteral("/other-bucket")),
                                    QStringLiteral("s3"), mine)
                     .status,
                 404);
        // The missing file lies under the sensor's own id, where the account may read. The answer
        // is then NoSuchKey and not a refusal of access.
        const QUrl missing(base + '/' + bucket + '/' + id + QStringLiteral("/1999-01-01%20day.csv"));
        Reply e = cloud.signedRequest("GET", missing, QStringLiteral("s3"), mine);
        QCOMPARE(e.status, 404);
        QVERIFY(e.body.contains("<Code>NoSuchKey</Code>"));
        // One changed character of the secret keeps the key id known, so the signature is what
        // fails. The next case does the reverse: an unknown key id with a secret left as it was.
        Credentials wrong = mine;
        wrong.secretKey[1] = wrong.secretKey[1] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        e = cloud.signedRequest("GET", object, QStringLiteral("s3"), wrong);
        QCOMPARE(e.status, 403);
        QVERIFY(e.body.contains("<Code>SignatureDoesNotMatch</Code>"));
        Credentials unknown = mine;
        unknown.accessKeyId = QStringLiteral("ASIANOTAKEY000000000");
        e = cloud.signedRequest("GET", object, QStringLiteral("s3"), unknown);
        QCOMPARE(e.status, 403);
        QVERIFY(e.body.contains("<Code>InvalidAccessKeyId</Code>"));
        e = cloud.request("GET", object);
        QCOMPARE(e.status, 403);
        // These credentials are asked for without an id token. They sign correctly, so the refusal
        // is AccessDenied and not a signature error; the same holds for the other account's
        // credentials after it.
        e = cloud.signedRequest("GET", object, QStringLiteral("s3"), cloud.credentials());
        QCOMPARE(e.status, 403);
        QVERIFY(e.body.contains("<Code>AccessDenied</Code>"));
        e = cloud.signedRequest("GET", object, QStringLiteral("s3"), cloud.credentials(other.tokens.id));
        QCOMPARE(e.status, 403);
        QVERIFY(e.body.contains("<Code>AccessDenied</Code>"));
        // Credentials expire with the server clock.
        advanceClock(3601);
        // The request is sent while the clock is ahead, and the clock is set back before the
        // answer is checked, so a failure here doesn't shift later tests.
        e = cloud.signedRequest("GET", object, QStringLiteral("s3"), mine);
        advanceClock(-3601);
        QCOMPARE(e.status, 400);
        QVERIFY(e.body.contains("<Code>ExpiredToken</Code>"));
        // The same credentials work again, so expiry is judged against the clock at each request
        // and not remembered.
        QCOMPARE(cloud.signedRequest("GET", object, QStringLiteral("s3"), mine).status, 200);
    }

    // Checks details of the storage protocol that a client library may rely on: the access control
    // list as XML, byte ranges, HEAD and the Last-Modified date.
    void storageAnswersLikeTheService()
    {
        const Account a = seeded(1, 3);
        const Credentials mine = cloud.credentials(a.tokens.id);
        const QString base = cloud.appConfig().value(QStringLiteral("STORAGE_ENDPOINT")).toString();
        const QString bucket = cloud.appConfig().value(QStringLiteral("BUCKET_NAME")).toString();
        auto get = [&](const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
            return cloud.signedRequest("GET", url, QStringLiteral("s3"), mine, {}, headers);
        };

        // The bucket's access control list: its owner, with full control, the same each time.
        Reply r = get(QUrl(base + '/' + bucket + QStringLiteral("?acl")));
        QCOMPARE(r.status, 200);
        QXmlStreamReader xml(r.body);
        QStringList path, owner, grantee, permission;
        QString ns;
        // Walks the XML with path holding the names of the open elements. Text counts just when
        // the full path matches, so an ID in some other place isn't mistaken for the owner's.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                path.append(xml.name().toString());
                // A path of one name is the root element, whose namespace is kept.
                if (path.size() == 1)
                    ns = xml.namespaceUri().toString();
            } else if (xml.isEndElement()) {
                path.removeLast();
            } else if (xml.isCharacters() && !xml.isWhitespace()) {
                const QString where = path.join(QLatin1Char('/'));
                if (where == QStringLiteral("AccessControlPolicy/Owner/ID"))
                    owner.append(xml.text().toString());
                if (where == QStringLiteral("AccessControlPolicy/AccessControlList/Grant/Grantee/ID"))
                    grantee.append(xml.text().toString());
                if (where == QStringLiteral("AccessControlPolicy/AccessControlList/Grant/Permission"))
                    permission.append(xml.text().toString());
            }
        }
        // The loop also ends at a parse error. Without this check, a document broken off after the
        // wanted elements could pass.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(ns, QStringLiteral("http://s3.amazonaws.com/doc/2006-03-01/"));
        QCOMPARE(owner.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(owner[0]).hasMatch());
        // Comparing the lists checks two things at once: there is a single grant, and it goes to
        // the owner.
        QCOMPARE(grantee, owner);
        QCOMPARE(permission, QStringList{QStringLiteral("FULL_CONTROL")});
        QCOMPARE(get(QUrl(base + '/' + bucket + QStringLiteral("?acl"))).body, r.body);
        r = get(QUrl(base + QStringLiteral("/other-bucket?acl")));
        QCOMPARE(r.status, 404);
        QVERIFY(r.body.contains("<Code>NoSuchBucket</Code>"));

        // Byte ranges of a day file.
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-1);
        // Yesterday's file is complete, so its size and content stay the same over all the
        // requests below.
        const QUrl object(base + '/' + bucket + '/' + a.sensors[0] + '/' + day.toString(Qt::ISODate) +
                          QStringLiteral("%20day.csv"));
        const Reply whole = get(object);
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.headers.value("accept-ranges"), QByteArray("bytes"));
        const QByteArray all = whole.body;
        const qint64 n = all.size();
        // The rows below need a file clearly longer than the ranges they ask for.
        QVERIFY(n > 1000);
        const QByteArray size = QByteArray::number(n);
        // Both ends of a range are included, so 0-9 is 10 bytes. An end beyond the file is cut to
        // its last byte, and a suffix longer than the file gives all of it, still with 206. A
        // start at n or a suffix of 0 selects nothing and gives 416.
        const struct {
            QByteArray range;
            int status;
            QByteArray contentRange; // "" when none
            QByteArray body;
        } ranges[] = {
            {"bytes=0-9", 206, "bytes 0-9/" + size, all.left(10)},
            {"bytes=100-", 206, "bytes 100-" + QByteArray::number(n - 1) + '/' + size, all.mid(100)},
            {"bytes=-20", 206,
             "bytes " + QByteArray::number(n - 20) + '-' + QByteArray::number(n - 1) + '/' + size,
             all.right(20)},
            {"bytes=-" + QByteArray::number(n + 5), 206, "bytes 0-" + QByteArray::number(n - 1) + '/' + size,
             all},
            {"bytes=10-" + QByteArray::number(n + 99), 206,
             "bytes 10-" + QByteArray::number(n - 1) + '/' + size, all.mid(10)},
            {"bytes=" + size + '-', 416, "bytes */" + size, {}},
            {"bytes=-0", 416, "bytes */" + size, {}},
            // Forms the service does not take: the range is ignored.
            {"bytes=9-3", 200, "", all},
            {"bytes=0-1,5-6", 200, "", all},
            {"items=0-1", 200, "", all},
        };
        for (const auto& c : ranges) {
            const Reply part = get(object, {{"Range", c.range}});
            QVERIFY2(part.status == c.status,
                     c.range + " -> " + QByteArray::number(part.status) + " " + part.body.left(200));
            // Rows that get the whole file with 200 expect no Content-Range, which reads as an
            // empty value.
            QCOMPARE(part.headers.value("content-range"), c.contentRange);
            if (c.status == 416)
                QVERIFY2(part.body.contains("<Code>InvalidRange</Code>"), part.body.constData());
            else
                QCOMPARE(part.body, c.body);
            // The ETag names the whole object and not the part, so a client can tell that its
            // pieces belong together.
            if (c.status == 206)
                QCOMPARE(part.headers.value("etag"), whole.headers.value("etag"));
        }

        // HEAD announces what GET would send.
        const Reply head = cloud.signedRequest("HEAD", object, QStringLiteral("s3"), mine);
        QCOMPARE(head.status, 200);
        QCOMPARE(head.headers.value("content-length"), size);
        QVERIFY(head.body.isEmpty());
        // A HEAD with a range is answered like the matching GET: status 206 and the length of the
        // part, 10 bytes.
        const Reply headPart =
            cloud.signedRequest("HEAD", object, QStringLiteral("s3"), mine, {}, {{"Range", "bytes=0-9"}});
        QCOMPARE(headPart.status, 206);
        QCOMPARE(headPart.headers.value("content-length"), QByteArray("10"));

        // A finished day was last modified at its last reading, whenever it is read.
        const QByteArray expected = QLocale::c()
                                        .toString(QDateTime(day, QTime(23, 59), Qt::UTC),
                                                  QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                        .toLatin1();
        // The last reading is at 23:59 UTC. The expected text is built with the C locale, since
        // day and month names must be English whatever the machine's settings.
        QCOMPARE(whole.headers.value("last-modified"), expected);
        // Two minutes later the date and the ETag must be unchanged, so neither may come from the
        // time of the request.
        advanceClock(120);
        const Reply later = get(object);
        advanceClock(-120);
        QCOMPARE(later.status, 200);
        QCOMPARE(later.headers.value("last-modified"), expected);
        QCOMPARE(later.headers.value("etag"), whole.headers.value("etag"));
    }

    // The day list must leave out days without readings and still keep days with a few. Fixed
    // dates and a stopped clock make the number of files and lines exact.
    void dayFileListOverAYear()
    {
        // A cloud of its own with a frozen clock: a year of readings, then three days offline.
        LocalCloudProcess year;
        QVERIFY(year.start());
        const QDateTime seededAt(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);
        const QDateTime backAt = seededAt.addDays(3);
        // Frozen time moves just when it is set, so no minute can pass between the calls.
        QCOMPARE(year.control("POST", QStringLiteral("/clock"),
                              {{QStringLiteral("freeze"), true},
                               {QStringLiteral("set"), seededAt.toString(Qt::ISODate)}})
                     .status,
                 200);
        // 366 days back from 15 June 2025 reach 14 June 2024, which is before the first day asked
        // for below.
        const Reply seed = year.control("POST", QStringLiteral("/seed"),
                                        {{QStringLiteral("email"), QStringLiteral("year@example.com")},
                                         {QStringLiteral("password"), kPassword},
                                         {QStringLiteral("sensors"), 1},
                                         {QStringLiteral("days"), 366}});
        const QString id = seed.json().value(QStringLiteral("sensors")).toArray().at(0).toString();
        auto online = [&](bool on) {
            return year
                .control("POST", QStringLiteral("/sensors/online"),
                         {{QStringLiteral("sensorId"), id}, {QStringLiteral("online"), on}})
                .status;
        };
        // The order matters: the sensor goes offline at noon on the 15th, the clock jumps three
        // days, then the sensor returns. Those three days become the offline period.
        QCOMPARE(online(false), 200);
        QCOMPARE(year.control("POST", QStringLiteral("/clock"),
                              {{QStringLiteral("set"), backAt.toString(Qt::ISODate)}})
                     .status,
                 200);
        QCOMPARE(online(true), 200);
        // Signing in comes after the jump, as a token from before it would be three days old. The
        // username is the email address without its @ sign.
        const Tokens t = year.signIn(QStringLiteral("yearexample.com"), kPassword);

        // 366 days before 18 June 2025 is 17 June 2024. With both ends included the range spans
        // 367 days.
        const QDate first = backAt.date().addDays(-366);
        const Reply r =
            year.api("GET",
                     QStringLiteral("/data/%1/day/csv?start=%2&end=%3")
                         .arg(id, encoded(QDateTime(first, QTime(0, 0), Qt::UTC).toString(Qt::ISODate)),
                              encoded(backAt.toString(Qt::ISODate))),
                     t.id);
        QCOMPARE(code(r), 20000);
        // Every day but the two spent wholly offline; the day the sensor came back holds one reading.
        QStringList expected;
        // Left out are 16 and 17 June, the two days wholly inside the offline period. The 15th has
        // readings up to noon and the 18th has the one at noon.
        for (QDate d = first; d <= backAt.date(); d = d.addDays(1))
            if (d != seededAt.date().addDays(1) && d != seededAt.date().addDays(2))
                expected.append(d.toString(Qt::ISODate) + QStringLiteral("T00:00:00Z"));
        QStringList got;
        for (const QJsonValue& v : r.json().value(QStringLiteral("urlList")).toArray())
            got.append(v.toObject().value(QStringLiteral("datetime")).toString());
        // 367 days less the two offline ones. Comparing the size first makes a failure easier to
        // read than two long lists.
        QCOMPARE(got.size(), 365);
        QCOMPARE(got, expected);
        const QString lastKey = r.json()
                                    .value(QStringLiteral("urlList"))
                                    .toArray()
                                    .last()
                                    .toObject()
                                    .value(QStringLiteral("CsvDay"))
                                    .toString();
        QCOMPARE(lastKey, id + '/' + backAt.date().toString(Qt::ISODate) + QStringLiteral(" day.csv"));
        // Endpoint and bucket come from this cloud's own configuration and not from the one shared
        // by the other tests.
        const QJsonObject cfg = year.appConfig();
        const Reply file =
            year.signedRequest("GET",
                               QUrl(cfg.value(QStringLiteral("STORAGE_ENDPOINT")).toString() + '/' +
                                    cfg.value(QStringLiteral("BUCKET_NAME")).toString() + '/' +
                                    encoded(lastKey).replace(QStringLiteral("%2F"), QStringLiteral("/"))),
                               QStringLiteral("s3"), year.credentials(t.id));
        QCOMPARE(file.status, 200);
        // Two line ends: the header and one reading. The offline period ends exactly at 12:00 and
        // excludes its end, so the minute at which the clock stands still counts as online.
        QCOMPARE(file.body.count("\r\n"), 2);
    }

    // The column names a header to leave out of the signature; an empty name means that all are
    // signed.
    void storageWantsTheAmzHeadersSigned_data()
    {
        QTest::addColumn<QByteArray>("unsignedHeader");
        QTest::addColumn<int>("status");
        QTest::newRow("all signed") << QByteArray() << 200;
        QTest::newRow("session token unsigned") << QByteArray("x-amz-security-token") << 403;
        QTest::newRow("payload hash unsigned") << QByteArray("x-amz-content-sha256") << 403;
    }
    // Leaving one of these headers out of the signature must lead to a refusal, on an object as
    // well as on the bucket itself.
    void storageWantsTheAmzHeadersSigned()
    {
        QFETCH(QByteArray, unsignedHeader);
        QFETCH(int, status);
        const Account a = seeded(1, 2);
        const QString day = QDateTime::currentDateTimeUtc().date().addDays(-1).toString(Qt::ISODate);
        const QString base = cloud.appConfig().value(QStringLiteral("STORAGE_ENDPOINT")).toString();
        const QString bucket = cloud.appConfig().value(QStringLiteral("BUCKET_NAME")).toString();
        const Credentials mine = cloud.credentials(a.tokens.id);
        QList<QByteArray> leftOut;
        if (!unsignedHeader.isEmpty())
            leftOut.append(unsignedHeader);
        for (const QUrl& url :
             {QUrl(base + '/' + bucket + '/' + a.sensors[0] + '/' + day + QStringLiteral("%20day.csv")),
              QUrl(base + '/' + bucket)}) {
            // The object's path has several slashes and the bucket's just one, which picks GET for
            // the first and HEAD for the second.
            const QByteArray method = url.path().count(QLatin1Char('/')) > 1 ? "GET" : "HEAD";
            const Reply r = cloud.signedRequest(method, url, QStringLiteral("s3"), mine, {}, {}, leftOut);
            QCOMPARE(r.status, status);
            // A HEAD answer has no body, so the error code can be checked for GET alone.
            if (method == "GET" && status == 403)
                QVERIFY2(r.body.contains("<Code>AccessDenied</Code>"), r.body.constData());
        }
    }

    // Publishes a newer firmware, starts an update and watches the reported version go from null
    // to the new one. It takes 30 seconds of cloud time, set by the --update-delay option of the
    // shared process.
    void firmwareVersionsAndUpdate()
    {
        const Account a = seeded(1);
        const QString id = a.sensors[0];
        Reply latest = api("GET", QStringLiteral("/version/sensors?model=zefra"), a);
        QCOMPARE(code(latest), 20000);
        QVERIFY(latest.json().value(QStringLiteral("version")).isString());
        QVERIFY(latest.json().value(QStringLiteral("versionTime")).isDouble());
        QVERIFY(latest.json().value(QStringLiteral("required")).isDouble());
        QCOMPARE(code(api("GET", QStringLiteral("/version/sensors?model=other"), a)), 40403);
        // A seeded sensor has a version from the start, unlike a new one, so a null further down
        // can come just from the update.
        const QString before = api("GET", QStringLiteral("/version/sensors/") + id, a)
                                   .json()
                                   .value(QStringLiteral("version"))
                                   .toString();
        QVERIFY(!before.isEmpty());

        // The latest version belongs to the whole process and stays after this test. serial makes
        // it a text that no earlier test has published.
        const QString next = QStringLiteral("9.%1.0").arg(serial);
        QCOMPARE(cloud
                     .control("POST", QStringLiteral("/firmware/latest"),
                              {{QStringLiteral("version"), next},
                               {QStringLiteral("versionTime"), 30000000 + serial},
                               {QStringLiteral("updateText"), QStringLiteral("Faster readings.")}})
                     .status,
                 200);
        latest = api("GET", QStringLiteral("/version/sensors?model=zefra"), a);
        QCOMPARE(latest.json().value(QStringLiteral("version")).toString(), next);
        const Reply text = api("GET", QStringLiteral("/version/sensors/text?ver=") + next, a);
        QCOMPARE(text.json().value(QStringLiteral("updateText")).toString(),
                 QStringLiteral("Faster readings."));
        QCOMPARE(code(api("GET", QStringLiteral("/version/sensors/text?ver=0.0.0"), a)), 40403);

        // mode has to be a text. The refused call must not start an update; the valid one after it
        // does.
        QCOMPARE(code(api("POST", QStringLiteral("/sensors/%1/update").arg(id), a, "{\"mode\":5}")), 40000);
        QCOMPARE(code(api("POST", QStringLiteral("/sensors/%1/update").arg(id), a,
                          R"({"mode":"mcu","fwName":""})")),
                 20000);
        // While the sensor updates it reports no version: the list page polls until one comes.
        const Reply during = api("GET", QStringLiteral("/version/sensors/") + id, a);
        QCOMPARE(code(during), 20000);
        QVERIFY(during.json().contains(QStringLiteral("version")));
        QVERIFY(during.json().value(QStringLiteral("version")).isNull());
        // One second short of the delay the version must still be null.
        advanceClock(29);
        QVERIFY(api("GET", QStringLiteral("/version/sensors/") + id, a)
                    .json()
                    .value(QStringLiteral("version"))
                    .isNull());
        // 29 + 2 = 31 seconds are past the delay, so the sensor now reports the version published
        // above.
        advanceClock(2);
        const Reply after = api("GET", QStringLiteral("/version/sensors/") + id, a);
        QCOMPARE(after.json().value(QStringLiteral("version")).toString(), next);
        QCOMPARE(after.json().value(QStringLiteral("versionTime")).toInt(), 30000000 + serial);
        QVERIFY(api("GET", QStringLiteral("/data/") + id + QStringLiteral("/now?mode="), a)
                    .json()
                    .value(QStringLiteral("sensor"))
                    .isObject());
        // Undoes both steps, 29 and 2 seconds.
        advanceClock(-31);
    }

    // Takes a mailing list through its stages: empty, saved, confirmation mail sent, link opened,
    // approved. Then come the refusals, and a list that belongs to one sensor.
    void mailingListsWithConfirmation()
    {
        const Account a = seeded(1);
        Reply r = api("GET", QStringLiteral("/user/mailingList"), a);
        QCOMPARE(code(r), 20000);
        QJsonArray list = r.json().value(QStringLiteral("listSensor")).toArray();
        // There is an entry even before anything was saved; just the mailing list inside it is
        // empty.
        QCOMPARE(list.size(), 1);
        QVERIFY(list[0].toObject().value(QStringLiteral("mailingList")).toArray().isEmpty());

        const QString friendAddress = QStringLiteral("friend%1@example.org").arg(serial);
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList"), a,
                          mailingListBody(a.email, friendAddress))),
                 20000);
        list = api("GET", QStringLiteral("/user/mailingList"), a)
                   .json()
                   .value(QStringLiteral("listSensor"))
                   .toArray();
        QJsonArray mails = list[0].toObject().value(QStringLiteral("mailingList")).toArray();
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0].toObject().value(QStringLiteral("admin")).toBool(), true);
        QCOMPARE(mails[1].toObject().value(QStringLiteral("admin")).toBool(), false);
        // The empty approval that was sent comes back as the text for "not approved".
        QCOMPARE(mails[1].toObject().value(QStringLiteral("approval")).toString(), QStringLiteral("未承認"));

        // Mail goes just to addresses on the list. A stranger gives 40402, while a text in place
        // of an array gives 40000.
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList/confirmation"), a,
                          QJsonDocument(QJsonObject{{QStringLiteral("mailAddress"),
                                                     QJsonArray{QStringLiteral("stranger@example.org")}}})
                              .toJson())),
                 40402);
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList/confirmation"), a,
                          R"({"mailAddress":"x@example.org"})")),
                 40000);
        QCOMPARE(
            code(api("POST", QStringLiteral("/user/mailingList/confirmation"), a,
                     QJsonDocument(QJsonObject{{QStringLiteral("mailAddress"), QJsonArray{friendAddress}}})
                         .toJson())),
            20000);
        // The outbox is shared by all tests, so it is filtered by recipient. The address carries
        // serial, so one mail means that this test sent it.
        const QJsonArray outbox = cloud.control("GET", QStringLiteral("/outbox?to=") + friendAddress)
                                      .json()
                                      .value(QStringLiteral("mails"))
                                      .toArray();
        QCOMPARE(outbox.size(), 1);
        const QString link = outbox[0].toObject().value(QStringLiteral("link")).toString();
        QVERIFY(outbox[0].toObject().value(QStringLiteral("body")).toString().contains(link));
        // The link is opened without any token, as from a mail program. It works once: the second
        // call finds nothing.
        QCOMPARE(cloud.request("GET", QUrl(link)).status, 200);
        QCOMPARE(cloud.request("GET", QUrl(link)).status, 404);
        mails = userMailingList(a);
        QCOMPARE(mails[1].toObject().value(QStringLiteral("approval")).toString(), QStringLiteral("承認"));
        // Confirming one address leaves the other row of the same list unapproved.
        QCOMPARE(mails[0].toObject().value(QStringLiteral("approval")).toString(), QStringLiteral("未承認"));

        // Refusals, and the sensor's own list beside the user's.
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList"), a,
                          R"({"mailingList":[{"mailAddress":"not an address"}]})")),
                 40000);
        // Eleven rows are more than a list may hold, and the whole request is refused.
        QJsonArray eleven;
        for (int i = 0; i < 11; ++i)
            eleven.append(
                QJsonObject{{QStringLiteral("mailAddress"), QStringLiteral("m%1@example.org").arg(i)}});
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList"), a,
                          QJsonDocument(QJsonObject{{QStringLiteral("mailingList"), eleven}}).toJson())),
                 40000);
        const QString sensorList = QStringLiteral("/sensors/%1/mailingList").arg(a.sensors[0]);
        QCOMPARE(
            code(api(
                "POST", sensorList, a,
                QJsonDocument(QJsonObject{{QStringLiteral("mailingList"), QJsonArray{eleven[0]}}}).toJson())),
            20000);
        // A sensor's list comes back in the same wrapping as the user's, so the first entry of
        // listSensor is read here too.
        const QJsonObject entry =
            api("GET", sensorList, a).json().value(QStringLiteral("listSensor")).toArray()[0].toObject();
        QCOMPARE(entry.value(QStringLiteral("sensorId")).toString(), a.sensors[0]);
        QCOMPARE(entry.value(QStringLiteral("mailingList")).toArray().size(), 1);
        // Deleting empties the list, but its entry stays in the answer, so index 0 can still be
        // read.
        QCOMPARE(code(api("DELETE", sensorList, a)), 20000);
        QVERIFY(api("GET", sensorList, a)
                    .json()
                    .value(QStringLiteral("listSensor"))
                    .toArray()[0]
                    .toObject()
                    .value(QStringLiteral("mailingList"))
                    .toArray()
                    .isEmpty());
        // The user's list still has its two rows: neither the refused saves nor the work on the
        // sensor's list may touch it.
        QCOMPARE(api("GET", QStringLiteral("/user/mailingList"), a)
                     .json()
                     .value(QStringLiteral("listSensor"))
                     .toArray()[0]
                     .toObject()
                     .value(QStringLiteral("mailingList"))
                     .toArray()
                     .size(),
                 2);
        QCOMPARE(code(api("DELETE", QStringLiteral("/user/mailingList"), a)), 20000);
    }

    // A row with an empty address is kept and counted like the others, and it must not make a
    // confirmation request fail.
    void mailingListKeepsARowWithoutAddress()
    {
        const Account a = seeded(1);
        const QString friendAddress = QStringLiteral("friend%1@example.org").arg(serial);
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList"), a,
                          mailingListBody(QStringLiteral(""), friendAddress))),
                 20000);
        const QJsonArray mails = userMailingList(a);
        QCOMPARE(mails.size(), 2);
        // The default "x" would come back if the field were missing or not a text, so an empty
        // result proves that an empty text is really there.
        QCOMPARE(mails[0].toObject().value(QStringLiteral("mailAddress")).toString(QStringLiteral("x")),
                 QString());
        QCOMPARE(mails[0].toObject().value(QStringLiteral("approval")).toString(), QStringLiteral("未承認"));
        QCOMPARE(mails[1].toObject().value(QStringLiteral("mailAddress")).toString(), friendAddress);
        // Nothing can be sent to a row without an address; the other rows still get their mail.
        const int before = int(cloud.control("GET", QStringLiteral("/outbox"))
                                   .json()
                                   .value(QStringLiteral("mails"))
                                   .toArray()
                                   .size());
        // Unlike a stranger's address, the empty one doesn't lead to a refusal.
        QCOMPARE(code(api("POST", QStringLiteral("/user/mailingList/confirmation"), a,
                          QJsonDocument(QJsonObject{{QStringLiteral("mailAddress"),
                                                     QJsonArray{QStringLiteral(""), friendAddress}}})
                              .toJson())),
                 20000);
        const QJsonArray outbox =
            cloud.control("GET", QStringLiteral("/outbox")).json().value(QStringLiteral("mails")).toArray();
        // Earlier tests have left mail in the outbox, so the growth is checked and not the total.
        // The newest mail stands last.
        QCOMPARE(outbox.size(), before + 1);
        QCOMPARE(outbox.last().toObject().value(QStringLiteral("to")).toString(), friendAddress);
    }

    // Copying leaves the sensors with the old user, while changing takes them away. The sensor
    // counts of both accounts tell the two apart.
    void copyAndMoveSensors()
    {
        const Account a = seeded(2);
        const Account b = seeded(1);
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("oldUser"), a.email},
                                                          {QStringLiteral("newUser"), b.email}})
                                    .toJson();
        // The caller must be the old user named in the body. The same body is refused for b and
        // accepted for a.
        QCOMPARE(code(api("POST", QStringLiteral("/user/copy"), b, body)), 40300);
        QCOMPARE(code(api("POST", QStringLiteral("/user/copy"), a, body)), 20000);
        // One sensor of its own and two copied make three; a keeps its two.
        QCOMPARE(api("GET", QStringLiteral("/sensors"), b)
                     .json()
                     .value(QStringLiteral("sensors"))
                     .toObject()
                     .size(),
                 3);
        QCOMPARE(api("GET", QStringLiteral("/sensors"), a)
                     .json()
                     .value(QStringLiteral("sensors"))
                     .toObject()
                     .size(),
                 2);
        QCOMPARE(code(api("POST", QStringLiteral("/user/change"), a, body)), 20000);
        QCOMPARE(api("GET", QStringLiteral("/sensors"), a)
                     .json()
                     .value(QStringLiteral("sensors"))
                     .toObject()
                     .size(),
                 0);
        // Neither name is the caller's, so this is refused as not allowed and not as unknown
        // users.
        QCOMPARE(code(api("POST", QStringLiteral("/user/change"), a, R"({"oldUser":"x","newUser":"y"})")),
                 40300);
    }

    // 40401 is a path that doesn't exist, 40500 a known path with the wrong method, and 40400 a
    // sensor the account doesn't have. SENSOR stands for an id that isn't known yet when the table
    // is built.
    void unknownPathsAndMethods_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("unknown endpoint") << QByteArray("GET") << "/nothing" << 40401;
        QTest::newRow("unknown data kind") << QByteArray("GET") << "/data/SENSOR/week" << 40401;
        QTest::newRow("PUT on sensors") << QByteArray("PUT") << "/sensors" << 40500;
        QTest::newRow("POST on now") << QByteArray("POST") << "/data/SENSOR/now" << 40500;
        QTest::newRow("other account's sensor")
            << QByteArray("GET") << "/data/zefra-000000000000/now" << 40400;
    }
    void unknownPathsAndMethods()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, errorCode);
        const Account a = seeded(1);
        // Rows without the placeholder pass through unchanged.
        path.replace(QStringLiteral("SENSOR"), a.sensors[0]);
        // POST and PUT get a valid empty object, so that the refusal comes from the path or method
        // and not from a missing body.
        const Reply r =
            api(method, path, a, method == "POST" || method == "PUT" ? QByteArray("{}") : QByteArray());
        QCOMPARE(code(r), errorCode);
        QVERIFY(!r.json().value(QStringLiteral("message")).toString().isEmpty());
    }

    // The one API call here that succeeds with an empty token; on the sensor list the same token
    // gives 40100. required is a text in this answer, while the sensor firmware's answer has a
    // number.
    void appVersionNeedsNoToken()
    {
        const Reply r = cloud.api("GET", QStringLiteral("/version/app"), QString());
        QCOMPARE(code(r), 20000);
        QVERIFY(r.json().value(QStringLiteral("required")).isString());
        QVERIFY(r.json().value(QStringLiteral("version")).isString());
    }
};

// Qt Test runs the slots in the order of their declaration on a single object, so the cloud
// process, its clock and serial carry over from one test to the next.
QTEST_GUILESS_MAIN(LocalCloudRest)
#include "tst_localcloud_rest.moc"
