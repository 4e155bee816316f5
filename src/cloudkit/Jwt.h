#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace Velmora::CloudKit {

// One member of a token's payload, in the order of the payload. Arrays give one claim per
// element; numbers keep their written text; objects their compact JSON.
struct Claim {
    QString Type;
    QString Value;
};

// A JSON Web Token read from its compact serialization: three parts (signed or unsecured) or
// five (encrypted, whose payload cannot be read). Nothing is validated: no signature, issuer
// or lifetime check.
class JsonWebToken {
public:
    const QString& RawData() const { return raw_; }
    const QJsonObject& Header() const { return header_; }
    const QList<Claim>& Claims() const { return claims_; }
    bool IsEncrypted() const { return encrypted_; }
    // The integer claim "exp" (seconds since 1970); none when absent or not an integer.
    std::optional<qint64> Exp() const;
    // The value of the last claim of that type; empty when there is none.
    QString ClaimValue(const QString& type) const;

private:
    friend class JwtReader;
    QString raw_;
    QJsonObject header_;
    QList<Claim> claims_;
    bool encrypted_ = false;
    std::optional<qint64> exp_;
};

class JwtReader {
public:
    // Fails with std::invalid_argument on an empty text or one that is not a compact token.
    JsonWebToken ReadToken(const QString& token) const;
    bool CanReadToken(const QString& token) const;
};

} // namespace Velmora::CloudKit
