// The kit's SRP client and SigV4 signer against the shared reference vectors.
#include "cloudkit/CloudErrors.h"
#include "cloudkit/SigV4.h"
#include "cloudkit/Srp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QtTest>

using namespace Velmora::CloudKit;

namespace {

// A missing file ends the whole run, because this is called from member initialisers, where a
// QVERIFY could not stop a test. Text that is not a JSON object gives an empty object, which is
// why the padHex and timestamp loops are preceded by a check that there is something to loop over.
QJsonObject vector(const char* name)
{
    QFile f(QStringLiteral(VELMORA_TESTDATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("test vector %s missing", name);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A key that is missing or holds something other than a string reads as an empty string, so
// numbers in the vector files have to be written as JSON strings to be seen here.
QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

} // namespace

// Both vector files are read once, when the test object is built, and are only looked up
// afterwards.
class CloudKitVectors : public QObject {
    Q_OBJECT
    QJsonObject srp_ = vector("cognito-srp-vector.json");
    QJsonObject sig_ = vector("sigv4-vectors.json");

private slots:
    // The values are compared in the order the protocol derives them, so the first mismatch points
    // at the faulty step: k and A, then u from A and B, x from the salt and password, S from
    // these, the key from S, and last the signature made with that key.
    void srpStepByStep()
    {
        const QJsonObject in = srp_.value("inputs").toObject();
        const QJsonObject out = srp_.value("outputs").toObject();
        // Everything after the first underscore of the pool id is the pool name: "region_Name"
        // gives "Name". The helper is built with that part alone.
        QCOMPARE(str(in, "userPoolId").section('_', 1), str(in, "poolName"));
        // The fixed private value makes A, and so u, S and the key, come out the same on each run.
        const AuthenticationHelper helper(str(in, "poolName"), str(in, "smallAHex"));
        const QString B = str(out, "SRP_B");
        const QString salt = str(in, "saltHex");
        const QString user = str(in, "userIdForSrp");
        const QString password = str(in, "password");

        QCOMPARE(AuthenticationHelper::KHex(), str(out, "k"));
        QCOMPARE(helper.LargeAHex(), str(out, "SRP_A"));
        QCOMPARE(helper.UHex(B), str(out, "u"));
        QCOMPARE(AuthenticationHelper::PadHex(salt), str(out, "padHexSalt"));
        QCOMPARE(AuthenticationHelper::XHex(helper.PoolName(), user, password, salt), str(out, "x"));
        QCOMPARE(helper.SHex(B, salt, user, password), str(out, "S"));
        const QByteArray key = helper.PasswordAuthenticationKey(B, salt, user, password);
        QCOMPARE(QString::fromLatin1(key.toHex()), str(out, "hkdfKeyHex"));
        QCOMPARE(helper.PasswordClaimSignature(key, user, str(in, "secretBlockBase64"), str(in, "timestamp")),
                 str(out, "PASSWORD_CLAIM_SIGNATURE"));
        QCOMPARE(AuthenticationHelper::SecretHash(user, str(in, "clientId"), str(in, "clientSecret")),
                 str(out, "SECRET_HASH_of_userIdForSrp"));
        // A wrong password changes the key (the vector is not matched by accident).
        QVERIFY(helper.PasswordAuthenticationKey(B, salt, user, password + "x") != key);
    }

    void srpPadHexAndTimestamps()
    {
        // JSON keys are text, so each example is keyed by its number in decimal and turned into
        // hex before padding: the key "255" would go in as "ff".
        const QJsonObject pads = srp_.value("padHex_examples").toObject();
        QVERIFY(!pads.isEmpty());
        for (auto it = pads.begin(); it != pads.end(); ++it)
            QCOMPARE(AuthenticationHelper::PadHex(QString::number(it.key().toLongLong(), 16)),
                     it.value().toString());
        // Here the keys are milliseconds since the epoch, again in decimal.
        const QJsonObject times = srp_.value("timestamp_examples").toObject();
        QVERIFY(!times.isEmpty());
        for (auto it = times.begin(); it != times.end(); ++it)
            QCOMPARE(AuthenticationHelper::Timestamp(
                         QDateTime::fromMSecsSinceEpoch(it.key().toLongLong(), Qt::UTC)),
                     it.value().toString());
        // Local time is shown as UTC.
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1546322769000, Qt::UTC);
        // The instant is 06:06:09 UTC, which a clock nine hours ahead shows as 15:06:09. The text
        // must be converted, not just labelled UTC, and the day of the month has no leading zero
        // or space.
        QCOMPARE(AuthenticationHelper::Timestamp(utc.toOffsetFromUtc(9 * 3600)),
                 "Tue Jan 1 06:06:09 UTC 2019");
    }

    void srpSeams()
    {
        const QJsonObject in = srp_.value("inputs").toObject();
        const QJsonObject out = srp_.value("outputs").toObject();
        // The secret and the clock are set on the class, not on one helper, so they reach the
        // helper built below with a pool name only.
        AuthenticationHelper::SetTestSecret(str(in, "smallAHex"));
        const QDateTime fixed = QDateTime::fromMSecsSinceEpoch(1546322769000, Qt::UTC);
        AuthenticationHelper::SetTestClock([fixed] { return fixed; });
        QCOMPARE(AuthenticationHelper(str(in, "poolName")).LargeAHex(), str(out, "SRP_A"));
        QCOMPARE(AuthenticationHelper::Timestamp(AuthenticationHelper::Now()), str(in, "timestamp"));
        // Both must be reset before the checks that follow: with the fixed secret still in place
        // two helpers would give the same A, and the clock would still stand in 2019.
        AuthenticationHelper::SetTestSecret({});
        AuthenticationHelper::SetTestClock(nullptr);
        // Without seams: a fresh secret each time, the real clock.
        QVERIFY(AuthenticationHelper(str(in, "poolName")).LargeAHex() !=
                AuthenticationHelper(str(in, "poolName")).LargeAHex());
        // The two clocks are read a moment apart, so they cannot be required to be equal.
        QVERIFY(qAbs(AuthenticationHelper::Now().secsTo(QDateTime::currentDateTimeUtc())) < 5);
    }

    void srpRefusesDegenerateServerValues()
    {
        const AuthenticationHelper helper(QStringLiteral("AbCdEfGhI"), QStringLiteral("1f1f"));
        // SRP requires the client to stop when B is 0 modulo N. N itself is the second case,
        // because a plain comparison with zero would let it through.
        for (const QString& B : {QStringLiteral("0"), AuthenticationHelper::NHex()}) {
            bool refused = false;
            try {
                helper.SHex(B, QStringLiteral("00"), QStringLiteral("u"), QStringLiteral("p"));
            } catch (const CloudError&) {
                refused = true;
            }
            // N is very long, so the message shows only its first digits.
            QVERIFY2(refused, qPrintable(B.left(8)));
        }
    }

    void sigV4Vectors_data()
    {
        QTest::addColumn<QString>("entry");
        // Each name must be a key at the top of the vector file; a misspelt one yields an empty
        // object and fails the isEmpty check in the test.
        for (const char* e :
             {"awsDocsS3Example", "cognitoListUsers", "s3GetObjectPathStyle", "s3HeadBucketPathStyle"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }

    void sigV4Vectors()
    {
        QFETCH(QString, entry);
        const QJsonObject v = sig_.value(entry).toObject();
        QVERIFY(!v.isEmpty());
        // An entry with credentials of its own also brings its own signing date, and is checked by
        // its signed header list and signature. The others use the credentials and date shared by
        // the file and are checked header by header.
        const bool docs = v.contains("credentials");
        const QJsonObject c = docs ? v.value("credentials").toObject() : sig_.value("credentials").toObject();
        const ImmutableCredentials credentials{str(c, "accessKeyId"), str(c, "secretAccessKey"),
                                               str(c, "sessionToken")};
        const QDateTime when =
            QDateTime::fromString(docs ? str(v, "signingDate") : str(sig_, "signingDate"), Qt::ISODateWithMs);
        QVERIFY(when.isValid());

        HttpRequest r;
        r.Method = str(v, "method").toLatin1();
        // Strict parsing keeps Qt from repairing the address, since the signature covers the path
        // and query exactly as they are encoded.
        r.Url = QUrl(str(v, "url"), QUrl::StrictMode);
        r.Body = str(v, "body").toUtf8();
        const QJsonObject in = v.value("headersIn").toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            r.Headers.append({it.key().toLatin1(), it.value().toString().toLatin1()});
        // Signing adds its headers to the request itself, so method, address, body and incoming
        // headers must be in place first. The time is passed in UTC because SigV4 dates its scope
        // by the UTC day.
        SigV4Signer::Sign(r, credentials, str(v, "region"), str(v, "service"), when.toUTC());

        // Header names are compared without regard to case, as HTTP does. An absent header gives
        // an empty string and so shows up as a mismatch against an expected value.
        auto header = [&r](const QString& name) {
            for (const auto& h : r.Headers)
                if (QString::fromLatin1(h.first).compare(name, Qt::CaseInsensitive) == 0)
                    return QString::fromLatin1(h.second);
            return QString();
        };
        if (docs) {
            const QString auth = header("authorization");
            // The closing comma makes the match end with the list; without it "host" would also
            // match a longer list such as "host;x-amz-date".
            QVERIFY2(auth.contains("SignedHeaders=" + str(v, "expectedSignedHeaders") + ","),
                     qPrintable(auth));
            QVERIFY2(auth.endsWith("Signature=" + str(v, "expectedSignature")), qPrintable(auth));
            QVERIFY(header("x-amz-security-token").isEmpty());
            return;
        }
        const QJsonObject outHeaders = v.value("headersOut").toObject();
        for (auto it = outHeaders.begin(); it != outHeaders.end(); ++it)
            QCOMPARE(header(it.key()), it.value().toString());
        // Nothing beyond the expected headers is sent.
        QCOMPARE(r.Headers.size(), outHeaders.size());
    }

    // Signing keys are kept, but only for their secret, day, region and service: each change
    // signs with a key of its own, and going back gives the vector's signature again.
    void sigV4KeptKeysFollowTheirScope()
    {
        const QJsonObject v = sig_.value("s3HeadBucketPathStyle").toObject();
        const QJsonObject c = sig_.value("credentials").toObject();
        const QString secret = str(c, "secretAccessKey");
        const QString other = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYzEXAMPLEKEY");
        const QDateTime day = QDateTime::fromString(str(sig_, "signingDate"), Qt::ISODateWithMs).toUTC();
        // The last second of the signing day must still use that day's key, and one second later,
        // at 00:00:00 UTC, a new one is due.
        const QDateTime lastSecond = QDateTime(day.date(), QTime(23, 59, 59), Qt::UTC);
        const QDateTime nextDay = lastSecond.addSecs(1);
        struct Case {
            QDateTime when;
            QString secret;
            QString region;
            QString service;
        };
        const QString region = str(v, "region");
        // The order matters, as keys are carried from one call to the next. The second row may use
        // the first row's key again; later rows change the day, secret, region or service, so a
        // key looked up by too few of these would sign wrongly. The last row repeats the first
        // after the others have been used.
        const QList<Case> cases{
            {day, secret, region, "s3"},          {lastSecond, secret, region, "s3"},
            {nextDay, secret, region, "s3"},      {nextDay, other, region, "s3"},
            {day, other, region, "s3"},           {day, secret, "us-east-1", "s3"},
            {day, secret, region, "cognito-idp"}, {day, secret, region, "s3"},
        };
        for (const Case& k : cases) {
            HttpRequest r;
            r.Method = "HEAD";
            r.Url = QUrl(str(v, "url"), QUrl::StrictMode);
            SigV4Signer::Sign(r, {str(c, "accessKeyId"), k.secret, str(c, "sessionToken")}, k.region,
                              k.service, k.when);
            QByteArray authorization;
            for (const auto& h : r.Headers)
                if (h.first == "authorization")
                    authorization = h.second;
            // The authorization header is the result of signing and no part of what is signed, so
            // it must go before the canonical request is rebuilt. The other headers that signing
            // added stay, because the signature covers them.
            r.Headers.removeIf([](const auto& h) { return h.first == "authorization"; });
            // The key derived afresh, with Qt's HMAC.
            const auto hmac = [](const QByteArray& key, const QByteArray& data) {
                // Qt takes the message first and the key second, the reverse of this lambda's
                // order.
                return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
            };
            // The SigV4 chain: each HMAC result is the key for the next step, from the day through
            // region and service to the fixed closing word. Changing any one of them therefore
            // changes the final key.
            QByteArray key = hmac("AWS4" + k.secret.toUtf8(), k.when.toString("yyyyMMdd").toLatin1());
            key = hmac(hmac(hmac(key, k.region.toUtf8()), k.service.toUtf8()), "aws4_request");
            const QByteArray expected =
                hmac(key, SigV4Signer::StringToSign(k.when, k.region, k.service,
                                                    SigV4Signer::CanonicalRequest(r, k.service)))
                    .toHex();
            const QString label = k.when.toString(Qt::ISODate) + ' ' + k.region + ' ' + k.service;
            QVERIFY2(authorization.endsWith("Signature=" + expected), qPrintable(label));
            // The rows with the unchanged scope, the first and the last, must also match the whole
            // header in the vector file, so the test does not rest on its own derivation alone.
            if (k.when == day && k.secret == secret && k.region == region && k.service == "s3")
                QCOMPARE(QString::fromLatin1(authorization),
                         v.value("headersOut").toObject().value("authorization").toString());
        }
    }

    void sigV4EncodesPathsPerService()
    {
        HttpRequest r;
        r.Method = "GET";
        r.Url = QUrl(QStringLiteral("https://h/b/a%20b/c~d"), QUrl::StrictMode);
        r.Headers = {{"host", "h"}};
        // S3 signs the path as it was sent, while other services encode it once more: the "%" of
        // "%20" becomes "%25", giving "%2520". The "~" is unreserved and stays in both.
        QVERIFY(SigV4Signer::CanonicalRequest(r, "s3").startsWith("GET\n/b/a%20b/c~d\n"));
        QVERIFY(SigV4Signer::CanonicalRequest(r, "cognito-idp").startsWith("GET\n/b/a%2520b/c~d\n"));
        r.Url = QUrl(QStringLiteral("https://h/?b=2&a=x%2Fy&a=1"), QUrl::StrictMode);
        // Parameters are sorted by name and then by value, so "a=1" comes before "a=x%2Fy"
        // although it was written last.
        QVERIFY(SigV4Signer::CanonicalRequest(r, "s3").startsWith("GET\n/\na=1&a=x%2Fy&b=2\n"));
        // The flag decides whether "/" is kept (true) or becomes "%2F" (false). A space must be
        // "%20", never "+", and "+" and "*" are themselves encoded.
        QCOMPARE(SigV4Signer::UriEncode("a b/~+*", true), QByteArray("a%20b/~%2B%2A"));
        QCOMPARE(SigV4Signer::UriEncode("a b/", false), QByteArray("a%20b%2F"));
    }
};

QTEST_GUILESS_MAIN(CloudKitVectors)
#include "tst_cloudkit_vectors.moc"
