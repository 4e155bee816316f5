/*
 * Builds and checks tokens of the form header.payload.signature, each part in base64url. Signing
 * and checking both compute the HMAC over the encoded text of the first two parts, not over parsed
 * JSON, so the order of members or spacing cannot make them disagree. The check goes from form to
 * algorithm to signature to expiry, and the first failure decides the result.
 */
#include "Jwt.h"

#include "Crypto.h"

#include <QJsonDocument>

namespace LocalCloud::Jwt {

QByteArray sign(const QJsonObject& claims, const QByteArray& key, const QString& keyId)
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")},
                             {QStringLiteral("kid"), keyId}};
    const QByteArray input = Crypto::base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                             Crypto::base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return input + '.' + Crypto::base64Url(Crypto::hmacSha256(key, input));
}

Check verify(const QByteArray& token, const QByteArray& key, qint64 nowSeconds, QJsonObject* claims)
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || token.size() > 16384)
        return Check::Malformed;
    bool ok = false;
    const QByteArray headerJson = Crypto::fromBase64Url(parts[0], &ok);
    if (!ok)
        return Check::Malformed;
    const QByteArray payloadJson = Crypto::fromBase64Url(parts[1], &ok);
    if (!ok)
        return Check::Malformed;
    const QByteArray sig = Crypto::fromBase64Url(parts[2], &ok);
    if (!ok)
        return Check::Malformed;
    QJsonParseError e1, e2;
    const QJsonDocument header = QJsonDocument::fromJson(headerJson, &e1);
    const QJsonDocument payload = QJsonDocument::fromJson(payloadJson, &e2);
    if (e1.error != QJsonParseError::NoError || e2.error != QJsonParseError::NoError || !header.isObject() ||
        !payload.isObject())
        return Check::Malformed;
    // The header does not choose the algorithm: anything but HS256, a missing "alg" included, is
    // refused before the signature is compared.
    if (header.object().value(QStringLiteral("alg")).toString() != QStringLiteral("HS256"))
        return Check::BadSignature;
    if (!Crypto::equalConstantTime(Crypto::hmacSha256(key, parts[0] + '.' + parts[1]), sig))
        return Check::BadSignature;
    // Reached only once the signature matched, so claims stays untouched for Malformed and
    // BadSignature.
    if (claims)
        *claims = payload.object();
    // A missing or non-numeric "exp" counts as expired. The limit itself is expired too: "exp"
    // 1000 passes at 999 and fails at 1000.
    const QJsonValue exp = payload.object().value(QStringLiteral("exp"));
    if (!exp.isDouble() || qint64(exp.toDouble()) <= nowSeconds)
        return Check::Expired;
    return Check::Valid;
}

} // namespace LocalCloud::Jwt
