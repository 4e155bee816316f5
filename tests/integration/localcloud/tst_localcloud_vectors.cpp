// The local cloud's server math against the shared reference vectors.
#include "Crypto.h"
#include "SigV4.h"
#include "Srp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QtTest>

using namespace LocalCloud;

namespace {

// Reads a JSON file from the directory compiled in as VELMORA_TESTDATA. A file that can't be
// opened ends the whole run through qFatal. Content that isn't a JSON object gives an empty
// object, so it shows up later as failed comparisons or missing rows.
QJsonObject load(const char* name)
{
    QFile f(QStringLiteral(VELMORA_TESTDATA "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A missing key and a value that isn't a string both give an empty string, with no error, so a
// misspelled key turns into empty input or an empty expectation.
QString str(const QJsonObject& o, const char* k)
{
    return o.value(QString::fromLatin1(k)).toString();
}

// Rebuilds the HTTP request a vector describes, with the headers from its headersOut object, among
// them the authorization header that SigV4::parse reads. Path and query stay percent-encoded
// because the signature covers the encoded text, not the decoded characters.
SigV4::Request requestOf(const QJsonObject& v)
{
    const QUrl url(str(v, "url"));
    SigV4::Request r;
    r.method = str(v, "method").toLatin1();
    r.path = url.path(QUrl::FullyEncoded).toLatin1();
    r.query = url.query(QUrl::FullyEncoded).toLatin1();
    r.body = str(v, "body").toUtf8();
    const QJsonObject headers = v.value(QStringLiteral("headersOut")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        r.headers.append({it.key().toLatin1(), it.value().toString().toLatin1()});
    return r;
}

// Turns the signing time that SigV4::parse stored into the clock handed to SigV4::verify, so a
// vector with a fixed date doesn't go stale. Call it after parse has filled amzDate.
QDateTime vectorTime(const SigV4::Authorization& a)
{
    QDateTime t =
        QDateTime::fromString(QString::fromLatin1(a.amzDate), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The quoted 'Z' in the format is matched as plain text and sets no zone, so the parsed value
    // is local time. This relabels it as UTC without shifting the clock reading.
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

// Qt Test runs a slot with a _data partner once for each row the partner adds. The class has no
// fields, so its tests can run alone or in any order.
class LocalCloudVectors : public QObject {
    Q_OBJECT
private slots:
    void padHex_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("padded");
        const QJsonObject ex =
            load("cognito-srp-vector.json").value(QStringLiteral("padHex_examples")).toObject();
        // The keys of padHex_examples are decimal numbers: a key of 10 is passed on as "a".
        // QString::number writes no leading zeros, so inputs that have some are added by hand
        // below.
        for (auto it = ex.begin(); it != ex.end(); ++it)
            QTest::newRow(qPrintable(it.key()))
                << QString::number(it.key().toLongLong(), 16) << it.value().toString();
        // Leading zeros are not part of the number. 000c3a is c3a, whose odd count of three digits
        // takes one zero, giving 0c3a; its first byte 0c is below 80, so nothing more goes in
        // front.
        QTest::newRow("leading zeros") << QStringLiteral("000c3a") << QStringLiteral("0c3a");
        // c3a1 has an even count of digits but starts with a byte of 80 or more, which would read
        // as negative in a signed big integer, so 00 goes in front and the result equals the
        // input.
        QTest::newRow("leading zeros, high digit") << QStringLiteral("00c3a1") << QStringLiteral("00c3a1");
    }
    void padHex()
    {
        QFETCH(QString, hex);
        QFETCH(QString, padded);
        QCOMPARE(Srp::padHex(hex), padded);
    }

    // Walks the SRP exchange in the order of its computation, from k to the claim signature. Later
    // values build on earlier ones and QCOMPARE leaves the test at the first difference, so the
    // failure reported is the earliest one.
    void srpServerReproducesVector()
    {
        const QJsonObject v = load("cognito-srp-vector.json");
        const QJsonObject in = v.value(QStringLiteral("inputs")).toObject();
        const QJsonObject out = v.value(QStringLiteral("outputs")).toObject();
        QCOMPARE(Srp::kHex(), str(out, "k"));
        QCOMPARE(Srp::computeX(str(in, "saltHex"), str(in, "poolName"), str(in, "userIdForSrp"),
                               str(in, "password")),
                 str(out, "x"));
        const Srp::Verifier ver = Srp::makeVerifier(str(in, "saltHex"), str(in, "poolName"),
                                                    str(in, "userIdForSrp"), str(in, "password"));
        QCOMPARE(ver.saltHex, str(out, "padHexSalt"));
        QCOMPARE(ver.verifierHex, str(out, "v"));
        QVERIFY(Srp::checkPassword(ver, str(in, "poolName"), str(in, "userIdForSrp"), str(in, "password")));
        QVERIFY(!Srp::checkPassword(ver, str(in, "poolName"), str(in, "userIdForSrp"),
                                    str(in, "password") + 'x'));

        // The server's secret b is handed in so that B, and with it u, S and the key, come out as
        // in the vector. srpServerRefusesBadA leaves this argument out.
        Srp::Session s(ver.verifierHex, str(in, "smallBHex_server"));
        QCOMPARE(s.bHex(), str(out, "SRP_B"));
        // u, S and the key depend on the client's public value A, so deriveKey has to succeed
        // before they are read or a claim is verified.
        QVERIFY(s.deriveKey(str(out, "SRP_A")));
        QCOMPARE(s.uHex(), str(out, "u"));
        QCOMPARE(s.sHex(), str(out, "S"));
        QCOMPARE(QString::fromLatin1(s.key().toHex()), str(out, "hkdfKeyHex"));
        const QByteArray block = QByteArray::fromBase64(str(in, "secretBlockBase64").toLatin1());
        QVERIFY(s.verify(str(in, "poolName"), str(in, "userIdForSrp"), block, str(in, "timestamp"),
                         str(out, "PASSWORD_CLAIM_SIGNATURE").toLatin1()));
    }

    void srpServerRefusesAlteredClaim_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("index");
        for (const char* part : {"signature", "secretBlock", "timestamp", "userId", "poolName"})
            for (int index : {0, 5, -1})
                QTest::addRow("%s@%d", part, index) << QString::fromLatin1(part) << index;
    }
    void srpServerRefusesAlteredClaim()
    {
        QFETCH(QString, part);
        QFETCH(int, index);
        const QJsonObject v = load("cognito-srp-vector.json");
        const QJsonObject in = v.value(QStringLiteral("inputs")).toObject();
        const QJsonObject out = v.value(QStringLiteral("outputs")).toObject();
        Srp::Session s(str(out, "v"), str(in, "smallBHex_server"));
        QVERIFY(s.deriveKey(str(out, "SRP_A")));
        QByteArray signature = str(out, "PASSWORD_CLAIM_SIGNATURE").toLatin1();
        QByteArray block = QByteArray::fromBase64(str(in, "secretBlockBase64").toLatin1());
        QByteArray timestamp = str(in, "timestamp").toUtf8();
        QByteArray userId = str(in, "userIdForSrp").toUtf8();
        QByteArray pool = str(in, "poolName").toUtf8();
        // target is a reference to one of the five local arrays, so the edit below reaches the
        // matching argument of verify while the other four keep the vector's values.
        QByteArray& target = part == QStringLiteral("signature")     ? signature
                             : part == QStringLiteral("secretBlock") ? block
                             : part == QStringLiteral("timestamp")   ? timestamp
                             : part == QStringLiteral("userId")      ? userId
                                                                     : pool;
        // Counting back two places skips the '=' that ends a base64 signature: of 44 characters
        // with one '=', index 42 is the last that carries data.
        const int at = index < 0 ? int(target.size()) - 2 : index;
        if (part == QStringLiteral("signature")) {
            // Stay inside the base64 alphabet so only the value differs.
            target[at] = target[at] == 'A' ? 'B' : 'A';
        } else {
            // Flipping the lowest bit changes any byte and keeps ASCII text ASCII ('0' becomes
            // '1'), so the altered strings survive the conversion through fromUtf8 below.
            target[at] = char(target[at] ^ 0x01);
        }
        QVERIFY(!s.verify(QString::fromUtf8(pool), QString::fromUtf8(userId), block,
                          QString::fromUtf8(timestamp), signature));
    }

    void srpServerRefusesBadA_data()
    {
        // A multiple of N makes A mod N zero, and with it S, whatever the password, so SRP
        // requires the server to refuse 0 and N alike. The other two rows hold no valid hex
        // number.
        QTest::addColumn<QString>("a");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("N") << Srp::nHex();
        QTest::newRow("not hex") << QStringLiteral("12xz");
        QTest::newRow("empty") << QString();
    }
    void srpServerRefusesBadA()
    {
        QFETCH(QString, a);
        const QJsonObject out = load("cognito-srp-vector.json").value(QStringLiteral("outputs")).toObject();
        Srp::Session s(str(out, "v"));
        QVERIFY(!s.deriveKey(a));
        // After a refused A the session must not accept a claim either, even if a caller
        // overlooked the result of deriveKey.
        QVERIFY(!s.verify(QStringLiteral("p"), QStringLiteral("u"), "b", QStringLiteral("t"), "sig"));
    }

    void timestampForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QJsonObject ex =
            load("cognito-srp-vector.json").value(QStringLiteral("timestamp_examples")).toObject();
        for (auto it = ex.begin(); it != ex.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.value().toString() << true;
        // The examples from the file are expected to be valid, these rows are near misses. The
        // first two differ from Tue Jan 1 06:06:09 UTC 2019 in one field each.
        QTest::newRow("zero-padded day") << QStringLiteral("Tue Jan 01 06:06:09 UTC 2019") << false;
        QTest::newRow("GMT") << QStringLiteral("Tue Jan 1 06:06:09 GMT 2019") << false;
        QTest::newRow("ISO") << QStringLiteral("2019-01-01T06:06:09Z") << false;
    }
    void timestampForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Srp::isTimestampForm(text), valid);
    }

    void sigV4AcceptsVectors_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n :
             {"cognitoListUsers", "s3GetObjectPathStyle", "s3HeadBucketPathStyle", "awsDocsS3Example"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void sigV4AcceptsVectors()
    {
        QFETCH(QString, name);
        const QJsonObject all = load("sigv4-vectors.json");
        QJsonObject v = all.value(name).toObject();
        QByteArray secret =
            str(all.value(QStringLiteral("credentials")).toObject(), "secretAccessKey").toLatin1();
        if (name == QStringLiteral("awsDocsS3Example")) {
            // The documentation example lists its inputs; the signature comes from them.
            const QJsonObject cred = v.value(QStringLiteral("credentials")).toObject();
            secret = str(cred, "secretAccessKey").toLatin1();
            QJsonObject headers = v.value(QStringLiteral("headersIn")).toObject();
            headers.insert(QStringLiteral("host"), QUrl(str(v, "url")).host());
            headers.insert(QStringLiteral("x-amz-date"), QStringLiteral("20130524T000000Z"));
            headers.insert(
                QStringLiteral("authorization"),
                QStringLiteral("AWS4-HMAC-SHA256 Credential=%1/20130524/us-east-1/s3/aws4_request, "
                               "SignedHeaders=%2, Signature=%3")
                    .arg(str(cred, "accessKeyId"), str(v, "expectedSignedHeaders"),
                         str(v, "expectedSignature")));
            v.insert(QStringLiteral("headersOut"), headers);
        }
        const SigV4::Request r = requestOf(v);
        SigV4::Authorization auth;
        SigV4::Refusal refusal;
        QVERIFY2(SigV4::parse(r, auth, refusal), qPrintable(refusal.message));
        // S3 signs the path percent-encoded once, while other AWS services encode the encoded path
        // again, so %20 is signed as %2520. The wrong style gives such a path another canonical
        // request.
        const auto style = str(v, "service") == QStringLiteral("s3") ? SigV4::PathStyle::EncodeOnce
                                                                     : SigV4::PathStyle::EncodeTwice;
        QVERIFY2(SigV4::verify(r, auth, secret, str(v, "region"), str(v, "service"), style, vectorTime(auth),
                               900, refusal),
                 qPrintable(refusal.code + ": " + refusal.message));
        // The same request a day later is refused as stale.
        QVERIFY(!SigV4::verify(r, auth, secret, str(v, "region"), str(v, "service"), style,
                               vectorTime(auth).addDays(1), 900, refusal));
        QCOMPARE(refusal.code, QStringLiteral("RequestTimeTooSkewed"));
    }

    // Keys derived for one secret and scope are not used for another: a request of the next day,
    // or signed with another secret, is checked with its own key, and the vector again after them.
    void sigV4KeysFollowTheirScope()
    {
        const QJsonObject all = load("sigv4-vectors.json");
        const QJsonObject v = all.value(QStringLiteral("s3HeadBucketPathStyle")).toObject();
        const QByteArray secret =
            str(all.value(QStringLiteral("credentials")).toObject(), "secretAccessKey").toLatin1();
        const QByteArray other = "b2tfU0VDUkVUX0tFWV9GT1JfVEVTVElORy4uLi4uLi4u";
        const auto hmac = [](const QByteArray& key, const QByteArray& data) {
            return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
        };
        // The vector's request moved to `amzDate` and signed here with `key`.
        const auto signedAt = [&](const QByteArray& amzDate, const QByteArray& key) {
            SigV4::Request r = requestOf(v);
            for (auto& h : r.headers) {
                if (h.first == "x-amz-date")
                    h.second = amzDate;
                // The scope names the day too, and verify refuses a scope whose day differs from
                // x-amz-date, so both move together: for 20260103T000001Z, /20260102/ becomes
                // /20260103/. An unchanged day replaces the text by itself.
                if (h.first == "authorization")
                    h.second.replace(QByteArray("/20260102/"), '/' + amzDate.left(8) + '/');
            }
            SigV4::Authorization auth;
            SigV4::Refusal refusal;
            // Parsing comes after the date is changed, because stringToSign gets the date and
            // scope through auth. The old signature in auth serves below as the text to replace.
            if (!SigV4::parse(r, auth, refusal))
                qFatal("the vector does not parse");
            // SigV4 chains HMACs: AWS4 plus the secret keys the day, the result keys the region,
            // then the service, then aws4_request. Deriving it here with Qt keeps the expected
            // signature independent of the derivation under test.
            QByteArray k = hmac("AWS4" + key, amzDate.left(8));
            k = hmac(hmac(hmac(k, auth.region.toLatin1()), auth.service.toLatin1()), "aws4_request");
            const QByteArray mac = hmac(
                k, SigV4::stringToSign(SigV4::canonicalRequest(r, auth, SigV4::PathStyle::EncodeOnce), auth));
            for (auto& h : r.headers)
                if (h.first == "authorization")
                    h.second.replace(auth.signature, mac.toHex());
            return r;
        };
        // The order matters. The second case changes just the time of day; after that, day and
        // secret change in turn, one per step, until the last case returns to the first. A key
        // reused after comparing the day alone, or the secret alone, would fail at one of these
        // steps.
        const QList<std::pair<QByteArray, QByteArray>> cases{
            {"20260102T030405Z", secret}, {"20260102T235959Z", secret}, {"20260103T000001Z", secret},
            {"20260103T000001Z", other},  {"20260102T030405Z", other},  {"20260102T030405Z", secret},
        };
        for (const auto& [amzDate, key] : cases) {
            const SigV4::Request r = signedAt(amzDate, key);
            SigV4::Authorization auth;
            SigV4::Refusal refusal;
            QVERIFY(SigV4::parse(r, auth, refusal));
            QVERIFY2(SigV4::verify(r, auth, key, str(v, "region"), str(v, "service"),
                                   SigV4::PathStyle::EncodeOnce, vectorTime(auth), 900, refusal),
                     qPrintable(amzDate + ": " + refusal.code));
            // The key of the other secret never passes for this one.
            QVERIFY(!SigV4::verify(r, auth, key == secret ? other : secret, str(v, "region"),
                                   str(v, "service"), SigV4::PathStyle::EncodeOnce, vectorTime(auth), 900,
                                   refusal));
        }
        // Unchanged, the vector is the one of the shared file.
        QCOMPARE(signedAt("20260102T030405Z", secret).headers, requestOf(v).headers);
    }

    // The signing time has one form, yyyyMMddTHHmmssZ, of a real UTC time on the scope's day.
    void sigV4SigningTimeForms_data()
    {
        QTest::addColumn<QByteArray>("amzDate");
        QTest::addColumn<QString>("code");
        const QString incomplete = QStringLiteral("IncompleteSignature");
        // Well formed and on the scope's day, so it gets as far as the signature, which was made
        // for 030405. The rows below are to be refused for the form or the day before that.
        QTest::newRow("another second") << QByteArray("20260102T030406Z") << "SignatureDoesNotMatch";
        QTest::newRow("no Z") << QByteArray("20260102T030405") << incomplete;
        QTest::newRow("blank for T") << QByteArray("20260102 030405Z") << incomplete;
        QTest::newRow("extended form") << QByteArray("2026-01-02T03:04:05Z") << incomplete;
        QTest::newRow("month 13") << QByteArray("20261302T030405Z") << incomplete;
        QTest::newRow("hour 24") << QByteArray("20260102T240000Z") << incomplete;
        QTest::newRow("sign in a digit") << QByteArray("20260102T+30405Z") << incomplete;
        QTest::newRow("another day") << QByteArray("20260103T030405Z") << incomplete;
    }
    // Replaces the x-amz-date header alone, with the authorization header left as signed. parse
    // has to accept every row: the form of the time is judged by verify.
    void sigV4SigningTimeForms()
    {
        QFETCH(QByteArray, amzDate);
        QFETCH(QString, code);
        const QJsonObject all = load("sigv4-vectors.json");
        SigV4::Request r = requestOf(all.value(QStringLiteral("s3HeadBucketPathStyle")).toObject());
        for (auto& h : r.headers)
            if (h.first == "x-amz-date")
                h.second = amzDate;
        SigV4::Authorization auth;
        SigV4::Refusal refusal;
        QVERIFY(SigV4::parse(r, auth, refusal));
        const QByteArray secret =
            str(all.value(QStringLiteral("credentials")).toObject(), "secretAccessKey").toLatin1();
        // A null time and -1 take the place of vectorTime and the usual limit, as several rows
        // hold no time that vectorTime could convert.
        QVERIFY(!SigV4::verify(r, auth, secret, QStringLiteral("ap-northeast-1"), QStringLiteral("s3"),
                               SigV4::PathStyle::EncodeOnce, QDateTime(), -1, refusal));
        QCOMPARE(refusal.code, code);
    }

    // change is a small command: header:NAME alters that header, drop:NAME removes it, and a
    // single word picks another part of the request, the region, the secret or the parsed
    // signature. code is the refusal that must follow.
    void sigV4RefusesAlteredRequest_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code");
        const QString mismatch = QStringLiteral("SignatureDoesNotMatch");
        QTest::newRow("list users: target") << "cognitoListUsers"
                                            << "header:x-amz-target" << mismatch;
        QTest::newRow("list users: body") << "cognitoListUsers"
                                          << "body" << mismatch;
        QTest::newRow("list users: path") << "cognitoListUsers"
                                          << "path" << mismatch;
        QTest::newRow("list users: secret") << "cognitoListUsers"
                                            << "secret" << mismatch;
        QTest::newRow("list users: token") << "cognitoListUsers"
                                           << "header:x-amz-security-token" << mismatch;
        QTest::newRow("list users: region") << "cognitoListUsers"
                                            << "region" << mismatch;
        QTest::newRow("get object: host") << "s3GetObjectPathStyle"
                                          << "header:host" << mismatch;
        QTest::newRow("get object: path") << "s3GetObjectPathStyle"
                                          << "path" << mismatch;
        QTest::newRow("get object: secret") << "s3GetObjectPathStyle"
                                            << "secret" << mismatch;
        QTest::newRow("get object: method") << "s3GetObjectPathStyle"
                                            << "method" << mismatch;
        QTest::newRow("get object: query") << "s3GetObjectPathStyle"
                                           << "query" << mismatch;
        // Altering a signed header would also break the signature, so the code expected here
        // requires the comparison of hash and body to be reported first.
        QTest::newRow("get object: payload hash") << "s3GetObjectPathStyle"
                                                  << "header:x-amz-content-sha256"
                                                  << "XAmzContentSHA256Mismatch";
        QTest::newRow("get object: dropped header") << "s3GetObjectPathStyle"
                                                    << "drop:x-amz-security-token" << mismatch;
        QTest::newRow("head bucket: date") << "s3HeadBucketPathStyle"
                                           << "header:x-amz-date" << mismatch;
        QTest::newRow("head bucket: path") << "s3HeadBucketPathStyle"
                                           << "path" << mismatch;
        QTest::newRow("head bucket: signature") << "s3HeadBucketPathStyle"
                                                << "signature" << mismatch;
    }
    // An unknown word in change, or a header name that isn't found, leaves the request as signed;
    // verify then accepts it and the test fails, so a misspelled row can't pass.
    void sigV4RefusesAlteredRequest()
    {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QFETCH(QString, code);
        const QJsonObject all = load("sigv4-vectors.json");
        const QJsonObject v = all.value(name).toObject();
        QByteArray secret =
            str(all.value(QStringLiteral("credentials")).toObject(), "secretAccessKey").toLatin1();
        SigV4::Request r = requestOf(v);
        QString region = str(v, "region");
        if (change.startsWith(QStringLiteral("header:")) || change.startsWith(QStringLiteral("drop:"))) {
            const QByteArray h = change.section(QLatin1Char(':'), 1).toLatin1();
            for (int i = 0; i < r.headers.size(); ++i) {
                if (r.headers[i].first != h)
                    continue;
                if (change.startsWith(QStringLiteral("drop:"))) {
                    r.headers.removeAt(i);
                    break;
                }
                QByteArray& value = r.headers[i].second;
                // Turns the character before the last into 0, or into 1 if it was 0.
                // 20260102T030405Z becomes 20260102T030400Z, still a valid time on the scope's
                // day, so the refusal is for the signature. The value needs at least two
                // characters.
                value[value.size() - 2] = value[value.size() - 2] == '0' ? '1' : '0';
            }
        } else if (change == QStringLiteral("body")) {
            r.body.replace("a.b@", "a.c@");
        } else if (change == QStringLiteral("path")) {
            r.path += r.path.endsWith('/') ? "x" : "x";
        } else if (change == QStringLiteral("secret")) {
            secret[3] = secret[3] == 'a' ? 'b' : 'a';
        } else if (change == QStringLiteral("method")) {
            r.method = "HEAD";
        } else if (change == QStringLiteral("query")) {
            r.query = "versionId=1";
        } else if (change == QStringLiteral("region")) {
            region = QStringLiteral("us-east-1");
        }
        SigV4::Authorization auth;
        SigV4::Refusal refusal;
        QVERIFY(SigV4::parse(r, auth, refusal));
        // The signature is altered after parsing, in the field that verify compares, and stays a
        // hex digit.
        if (change == QStringLiteral("signature"))
            auth.signature[10] = auth.signature[10] == 'a' ? 'b' : 'a';
        const auto style = str(v, "service") == QStringLiteral("s3") ? SigV4::PathStyle::EncodeOnce
                                                                     : SigV4::PathStyle::EncodeTwice;
        // vectorTime follows the altered date in the "head bucket: date" row, so the clock agrees
        // with it and the skew check can't refuse first.
        QVERIFY(!SigV4::verify(r, auth, secret, region, str(v, "service"), style, vectorTime(auth), 900,
                               refusal));
        QCOMPARE(refusal.code, code);
    }

    void sigV4ParseRefusals_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("code");
        QTest::newRow("none") << QByteArray() << QStringLiteral("MissingAuthenticationToken");
        QTest::newRow("other scheme") << QByteArray("Bearer abc") << QStringLiteral("IncompleteSignature");
        // Three scope parts instead of the five in AK/20260102/r/s3/aws4_request. The signature
        // has the full 64 digits, so the scope is what is wrong.
        QTest::newRow("short scope")
            << QByteArray("AWS4-HMAC-SHA256 Credential=AK/20260102/s3, SignedHeaders=host, "
                          "Signature=0000000000000000000000000000000000000000000000000000000000000000")
            << QStringLiteral("IncompleteSignature");
        QTest::newRow("no signature")
            << QByteArray("AWS4-HMAC-SHA256 Credential=AK/20260102/r/s3/aws4_request, SignedHeaders=host")
            << QStringLiteral("IncompleteSignature");
    }
    void sigV4ParseRefusals()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QString, code);
        SigV4::Request r;
        r.method = "GET";
        r.path = "/";
        r.headers = {{"host", "h"}, {"x-amz-date", "20260102T030405Z"}};
        // An empty row stands for a request without the header. The name is capitalised here, so
        // parse must find it regardless of case: missing it would give MissingAuthenticationToken
        // instead of the expected IncompleteSignature.
        if (!authorization.isEmpty())
            r.headers.append({"Authorization", authorization});
        SigV4::Authorization auth;
        SigV4::Refusal refusal;
        QVERIFY(!SigV4::parse(r, auth, refusal));
        QCOMPARE(refusal.code, code);
    }
};

QTEST_GUILESS_MAIN(LocalCloudVectors)
#include "tst_localcloud_vectors.moc"
