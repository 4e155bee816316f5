// The JWT reader, the mapping of refused replies to service errors, and the user filter text.
#include "cloudkit/CognitoIdentityProvider.h"
#include "cloudkit/JsonService.h"
#include "cloudkit/Jwt.h"

#include <QtTest>

using namespace Velmora::CloudKit;

namespace {

// JSON written with single quotes, for readable tables.
QByteArray j(const char* text)
{
    // Every single quote is turned into a double quote, so a table text cannot hold an apostrophe
    // inside a value.
    return QByteArray(text).replace('\'', '"');
}

QString part(const QByteArray& json)
{
    // JWT segments are base64url without the trailing "=" signs; the "padding" row of
    // jwtShapes_data expects a segment with one to be refused.
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString token(const QByteArray& payload, const QByteArray& header = j("{'alg':'HS256','typ':'JWT'}"))
{
    // The third segment is just the encoded word "signature", not a computed HMAC, so the tests
    // that build tokens here cover parsing and not signature checks.
    return part(header) + '.' + part(payload) + '.' + part("signature");
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row. The other slots run once.
class CloudKitWire : public QObject {
    Q_OBJECT
private slots:
    void jwtClaimsInPayloadOrder()
    {
        // The payload mixes the cases that shape the claim list: an array gives one claim per
        // element, an object becomes compact JSON text, a null gives no claim, and a name used
        // twice gives two claims.
        const JsonWebToken t =
            JwtReader().ReadToken(token(j("{'sub':'u1','email':'first@x','aud':['a','b'],'n':12.50,'ok':true,"
                                          "'o':{'k':1},'nul':null,'email':'last@x','exp':1700000000}")));
        // Joining type and value into one text lets a single comparison check order, names and
        // values together. The number must come back as "12.50", so its source text has to
        // survive, which a round trip through a double would not ensure.
        QStringList seen;
        for (const Claim& c : t.Claims())
            seen << c.Type + '=' + c.Value;
        QCOMPARE(seen, QStringList({"sub=u1", "email=first@x", "aud=a", "aud=b", "n=12.50", "ok=true",
                                    "o={\"k\":1}", "email=last@x", "exp=1700000000"}));
        // With two "email" claims in the list, the lookup by name gives the later one.
        QCOMPARE(t.ClaimValue("email"), QStringLiteral("last@x"));
        QCOMPARE(t.ClaimValue("missing"), QString());
        QCOMPARE(t.Exp(), std::optional<qint64>(1700000000));
        QCOMPARE(t.Header().value("alg").toString(), QStringLiteral("HS256"));
        QVERIFY(!t.IsEncrypted());
    }

    void jwtExp_data()
    {
        QTest::addColumn<QByteArray>("payload");
        // The column holds a plain qint64, so -1 stands for an empty optional; no row may use it
        // as a real expiry.
        QTest::addColumn<qint64>("exp"); // -1: none
        QTest::newRow("integer") << j("{'exp':1767225600}") << qint64(1767225600);
        // Digits inside a JSON string count as a number too.
        QTest::newRow("integer text") << j("{'exp':'42'}") << qint64(42);
        // A fraction gives no expiry at all; it is not cut to 42.
        QTest::newRow("fraction") << j("{'exp':42.5}") << qint64(-1);
        QTest::newRow("absent") << j("{'iat':1}") << qint64(-1);
        QTest::newRow("not a number") << j("{'exp':'soon'}") << qint64(-1);
        QTest::newRow("last one wins") << j("{'exp':1,'exp':2}") << qint64(2);
    }

    void jwtExp()
    {
        QFETCH(QByteArray, payload);
        QFETCH(qint64, exp);
        // ReadToken must succeed for every row, so an unusable "exp" leaves the token readable and
        // only Exp() empty.
        const auto got = JwtReader().ReadToken(token(payload)).Exp();
        QCOMPARE(got.value_or(-1), exp);
    }

    void jwtShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        const QString h = part(j("{'alg':'none'}"));
        const QString p = part(j("{'a':1}"));
        QTest::newRow("signed") << token(j("{'a':1}")) << true;
        // The trailing dot matters: it makes an empty third part, while the same text without it
        // is the refused "two parts" row.
        QTest::newRow("unsecured, empty signature") << h + '.' + p + '.' << true;
        // Only the header is encoded JSON; the other parts are bare words, so the row passes
        // without anything being decrypted.
        QTest::newRow("encrypted, five parts")
            << part(j("{'alg':'RSA-OAEP','enc':'A256GCM'}")) + ".key.iv.ct.tag" << true;
        // With direct encryption the token carries no encrypted key, so two dots follow each other
        // and the count of five parts still holds.
        QTest::newRow("encrypted, empty key")
            << part(j("{'alg':'dir','enc':'A256GCM'}")) + "..iv.ct.tag" << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("two parts") << h + '.' + p << false;
        QTest::newRow("four parts") << h + '.' + p + ".s.t" << false;
        // "+" and "/" belong to plain base64, where base64url has "-" and "_". The empty third
        // part is not the cause, since the unsecured row has one as well.
        QTest::newRow("not base64url") << h + '.' + p + "+/." << false;
        QTest::newRow("padding") << h + '.' + p + "=.s" << false;
        QTest::newRow("header not JSON") << part("nope") + '.' + p + ".s" << false;
        // The payload is valid JSON here, but it must be an object to hold claims.
        QTest::newRow("payload an array") << h + '.' + part("[1,2]") + ".s" << false;
        QTest::newRow("empty payload") << h + "..s" << false;
        QTest::newRow("a refresh-like opaque text")
            << QStringLiteral("eyJjdHkiOiJKV1QiLCJlbmMiOiJBMjU2R0NNIn0") << false;
    }

    void jwtShapes()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        // Both entry points must agree: where CanReadToken says no, ReadToken throws
        // std::invalid_argument.
        QCOMPARE(JwtReader().CanReadToken(text), readable);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, JwtReader().ReadToken(text));
            return;
        }
        const JsonWebToken t = JwtReader().ReadToken(text);
        QCOMPARE(t.RawData(), text);
        // Four dots separate five parts, the encrypted form; the signed form has two dots.
        QCOMPARE(t.IsEncrypted(), text.count('.') == 4);
        // The claims of an encrypted token cannot be read without its key, so the list is empty
        // and there is no expiry.
        if (t.IsEncrypted()) {
            QVERIFY(t.Claims().isEmpty());
            QVERIFY(!t.Exp());
        }
    }

    void refusedRepliesNameTheirCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("errorTypeHeader");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain __type") << j("{'__type':'UserNotConfirmedException','message':'m1'}")
                                      << QByteArray() << "UserNotConfirmedException"
                                      << "m1";
        // The code is what follows "#", and the message is also found under a capitalised
        // "Message".
        QTest::newRow("__type with namespace")
            << j("{'__type':'com.amazonaws.cognito#CodeMismatchException','Message':'m2'}") << QByteArray()
            << "CodeMismatchException"
            << "m2";
        // The header value is cut at its first colon, leaving NotAuthorizedException. The message
        // stays empty: the reason phrase does not fill in once a code is known.
        QTest::newRow("header only") << QByteArray() << QByteArray("NotAuthorizedException:http://internal/")
                                     << "NotAuthorizedException"
                                     << "";
        QTest::newRow("body wins over header")
            << j("{'__type':'LimitExceededException'}") << QByteArray("Other:") << "LimitExceededException"
            << "";
        // With neither a JSON body nor the header, the code is empty and the reason phrase serves
        // as the message.
        QTest::newRow("nothing to go by") << QByteArray("<html>502</html>") << QByteArray() << ""
                                          << "Bad Request";
    }

    void refusedRepliesNameTheirCode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, errorTypeHeader);
        QFETCH(QString, code);
        QFETCH(QString, message);
        HttpResponse reply;
        reply.StatusCode = 400;
        reply.ReasonPhrase = "Bad Request";
        reply.Body = body;
        // The header is left out for rows without one, so those rows test a missing header and not
        // an empty one.
        if (!errorTypeHeader.isEmpty())
            reply.Headers.append(qMakePair(QByteArray("X-Amzn-ErrorType"), errorTypeHeader));
        reply.Headers.append(qMakePair(QByteArray("x-amzn-RequestId"), QByteArray("rid-1")));
        const ServiceError e = Detail::ErrorFromReply(reply);
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(e.Message(), message);
        QCOMPARE(e.StatusCode(), 400);
        QCOMPARE(e.RequestId(), QStringLiteral("rid-1"));
        // Callers catching the kit's errors see the name in what() too.
        QVERIFY(QString::fromStdString(e.what()).contains(code));
    }

    void filterQuotesAndEscapes()
    {
        QCOMPARE(AmazonCognitoIdentityProviderClient::FilterEquals("email", "a.b@example.com"),
                 QStringLiteral("email = \"a.b@example.com\""));
        // The value q"x\y@z gets one backslash before its quote and one before its own backslash,
        // giving q\"x\\y@z. Unescaped, the inner quote would end the filter value early.
        QCOMPARE(AmazonCognitoIdentityProviderClient::FilterEquals("email", "q\"x\\y@z"),
                 QStringLiteral("email = \"q\\\"x\\\\y@z\""));
    }
};

QTEST_GUILESS_MAIN(CloudKitWire)
#include "tst_cloudkit_wire.moc"
