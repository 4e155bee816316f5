// Feeds arbitrary bytes to what the local cloud does with a request before any service logic:
// the request head, query values, the SigV4 header, an id token and a JSON body.
#include "Http.h"
#include "Json.h"
#include "Jwt.h"
#include "Readings.h"
#include "SigV4.h"
#include "Srp.h"

#include <QDateTime>
#include <cstdint>

using namespace LocalCloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype end = in.indexOf("\r\n\r\n");
    HttpRequest req;
    qint64 length = 0;
    bool keepAlive = true;
    if (parseRequestHead(end < 0 ? in : in.left(end), req, length, keepAlive) != 0)
        return 0;
    req.body = end < 0 ? QByteArray() : in.mid(end + 4);
    req.decodedPath();
    qint64 ms = 0;
    Readings::parseTime(req.queryValue(QStringLiteral("start")), ms);
    Readings::parseTime(QString::fromUtf8(req.header("x-date")), ms);

    const SigV4::Request r{req.method, req.path, req.query, req.headers, req.body};
    SigV4::Authorization auth;
    SigV4::Refusal refusal;
    if (SigV4::parse(r, auth, refusal)) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1767323045, Qt::UTC);
        SigV4::verify(r, auth, "secret", QStringLiteral("ap-northeast-1"), QStringLiteral("s3"),
                      SigV4::PathStyle::EncodeOnce, now, 900, refusal);
        SigV4::canonicalRequest(r, auth, SigV4::PathStyle::EncodeTwice);
    }
    QJsonObject claims;
    Jwt::verify(req.header("authorization"), "key", 0, &claims);

    QJsonObject body;
    QString error;
    if (Fields::parse(req.body, body, error)) {
        Fields f(body);
        f.text(QStringLiteral("name"));
        f.integer(QStringLiteral("interval"));
        f.boolean(QStringLiteral("notify_co2_on"));
        f.array(QStringLiteral("mailingList"));
        const auto a = f.text(QStringLiteral("SRP_A"));
        if (a && a->size() < 1000) {
            // A client's A against a fixed verifier: refused or a key, never a crash.
            static const QString verifier =
                Srp::makeVerifier(QStringLiteral("00aa"), QStringLiteral("Pool"), QStringLiteral("user"),
                                  QStringLiteral("Passw0rd"))
                    .verifierHex;
            Srp::Session s(verifier, QStringLiteral("2e2e2e"));
            s.deriveKey(*a);
        }
    }
    return 0;
}
