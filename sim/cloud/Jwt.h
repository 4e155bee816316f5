#pragma once
// Compact JSON Web Tokens signed with HMAC-SHA256 by the local cloud's own key.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace LocalCloud::Jwt {

QByteArray sign(const QJsonObject& claims, const QByteArray& key, const QString& keyId);

enum class Check { Valid, Malformed, BadSignature, Expired };

// Checks the form and the signature, then "exp" against nowSeconds; fills claims when the
// token is well formed (also for an expired one).
Check verify(const QByteArray& token, const QByteArray& key, qint64 nowSeconds,
             QJsonObject* claims = nullptr);

} // namespace LocalCloud::Jwt
