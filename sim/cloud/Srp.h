#pragma once
// Server side of the user pool's SRP sign-in (3072-bit group, SHA-256), with its own big-number math.
#include <QByteArray>
#include <QString>
#include <memory>

namespace LocalCloud::Srp {

// Hex of a non-negative number as the protocol pads it: even length, "00" in front when the
// first digit is 8-f (so it never reads as negative).
QString padHex(const QString& hex);

struct Verifier {
    QString saltHex;     // the salt as the protocol writes it (padded hex)
    QString verifierHex; // v = g^x mod N, lower-case hex
};

// x = H(padHex(salt) | hex(H(poolName | userId | ":" | password)))
QString computeX(const QString& saltHex, const QString& poolName, const QString& userId,
                 const QString& password);
// A new random salt and the verifier of the password.
Verifier makeVerifier(const QString& poolName, const QString& userId, const QString& password);
Verifier makeVerifier(const QString& saltHex, const QString& poolName, const QString& userId,
                      const QString& password);
// True when the password gives the stored verifier.
bool checkPassword(const Verifier& stored, const QString& poolName, const QString& userId,
                   const QString& password);

QString kHex();
QString nHex(); // the group prime, lower-case hex

// One sign-in attempt on the server: B from a secret b, then the key from the client's A.
class Session {
public:
    // smallBHex empty: a random b.
    Session(const QString& verifierHex, const QString& smallBHex = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QString bHex() const; // B, lower-case hex without padding

    // Derives the 16-byte key from A. False when A is not acceptable (A mod N == 0, u == 0).
    bool deriveKey(const QString& aHex);
    QByteArray key() const { return key_; }
    QString uHex() const { return uHex_; }
    QString sHex() const { return sHex_; }

    // Expected signature (base64) for the claim.
    QByteArray expectedSignature(const QString& poolName, const QString& userId,
                                 const QByteArray& secretBlock, const QString& timestamp) const;
    // Checks the client's signature in constant time.
    bool verify(const QString& poolName, const QString& userId, const QByteArray& secretBlock,
                const QString& timestamp, const QByteArray& signatureBase64) const;

private:
    struct Numbers;
    std::unique_ptr<Numbers> d;
    QByteArray key_;
    QString uHex_;
    QString sHex_;
};

// "ddd MMM d HH:mm:ss UTC yyyy" in English; true when the text has that form.
bool isTimestampForm(const QString& timestamp);

} // namespace LocalCloud::Srp
