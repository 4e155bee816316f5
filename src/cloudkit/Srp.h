#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace Velmora::CloudKit {

// Client side of the user pool's SRP-6a sign-in (USER_SRP_AUTH, then PASSWORD_VERIFIER):
// the 3072-bit group of RFC 3526 with g = 2, SHA-256, numbers hashed as their padded hex.
// Hex results are lower case without leading zeros unless named "pad".
class AuthenticationHelper {
public:
    // `poolName` is the user pool id after its "_". A fresh random secret a, unless a test
    // secret is set (SetTestSecret).
    explicit AuthenticationHelper(QString poolName);
    // A fixed secret a (hex).
    AuthenticationHelper(QString poolName, QString smallAHex);

    const QString& PoolName() const { return poolName_; }
    QString LargeAHex() const; // A = g^a mod N

    QString UHex(const QString& srpBHex) const; // H(pad(A) + pad(B))
    static QString XHex(const QString& poolName, const QString& userIdForSrp, const QString& password,
                        const QString& saltHex);
    // S = (B - k * g^x)^(a + u * x) mod N. Fails with CloudError when B mod N or u is 0.
    QString SHex(const QString& srpBHex, const QString& saltHex, const QString& userIdForSrp,
                 const QString& password) const;
    // The 16-byte key derived from S and u.
    QByteArray PasswordAuthenticationKey(const QString& srpBHex, const QString& saltHex,
                                         const QString& userIdForSrp, const QString& password) const;
    // Base64 of HMAC(key, poolName + userIdForSrp + secret block bytes + timestamp).
    QString PasswordClaimSignature(const QByteArray& key, const QString& userIdForSrp,
                                   const QString& secretBlockBase64, const QString& timestamp) const;

    // "Tue Jan 1 06:06:09 UTC 2019": English names, UTC, the day not zero-padded.
    static QString Timestamp(const QDateTime& utc);
    // The time of the TIMESTAMP text: the real clock, or the test clock.
    static QDateTime Now();
    static QString PadHex(const QString& hex);
    static QString NHex();
    static QString KHex();
    // Base64 of HMAC(clientSecret, username + clientId).
    static QString SecretHash(const QString& username, const QString& clientId, const QString& clientSecret);

    // Tests: a fixed secret a for every helper made afterwards, and a fixed clock for Now();
    // empty or null restore the random secret and the real clock.
    static void SetTestSecret(const QString& smallAHex);
    static void SetTestClock(std::function<QDateTime()> utcNow);

private:
    QString poolName_;
    QString smallAHex_;
};

} // namespace Velmora::CloudKit
