/*
 * Computes the client's numbers and proofs of an SRP sign-in with OpenSSL big numbers. A helper
 * fixes its secret a when it is made and LargeAHex turns it into the public A. Once the server's B
 * and salt are known, SHex forms the shared secret, PasswordAuthenticationKey derives a key from
 * it and PasswordClaimSignature signs with that key. A, u and S depend on the same a, so one
 * helper must serve the whole sign-in. Numbers pass between the methods as hex text, and a mutex
 * guards the test secret and clock.
 */
#include "Srp.h"

#include "CloudErrors.h"
#include "Crypto.h"

#include <QLocale>
#include <QMutex>
#include <openssl/bn.h>

namespace Velmora::CloudKit {
namespace {

using Detail::HmacSha256;
using Detail::Sha256;

struct BnCtx {
    BN_CTX* p = BN_CTX_new();
    ~BnCtx() { BN_CTX_free(p); }
};

// Owns one BIGNUM. Copying is disabled because two owners would free p twice.
struct Bn {
    BIGNUM* p = BN_new();
    Bn() = default;
    explicit Bn(const QString& hex)
    {
        if (hex.isEmpty() || !BN_hex2bn(&p, hex.toLatin1().constData()))
            throw CloudError(QStringLiteral("SRP: not a hexadecimal number"));
    }
    ~Bn() { BN_free(p); }
    Bn(const Bn&) = delete;
    Bn& operator=(const Bn&) = delete;
    QString hex() const
    {
        // BN_bn2hex allocates the text, which must go back through OPENSSL_free once it is copied.
        char* raw = BN_bn2hex(p);
        QString s = QString::fromLatin1(raw).toLower();
        OPENSSL_free(raw);
        // BN_bn2hex keeps whole leading zero bytes.
        while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
            s.remove(0, 1);
        return s;
    }
};

QString hexHash(const QByteArray& bytes)
{
    return QString::fromLatin1(Sha256(bytes).toHex());
}

// The hash of numbers given as hex: over the bytes that the concatenated hex spells.
QString hashOfHex(const QString& hex)
{
    return hexHash(QByteArray::fromHex(hex.toLatin1()));
}

// Guards testSecret and testClock, which the constructor and Now() read.
QMutex seamMutex;
QString testSecret;
std::function<QDateTime()> testClock;

QString randomSmallA()
{
    // 128 bytes are 1024 bits, far below the 3072-bit N, so the reduction leaves the value as it
    // is.
    Bn raw(QString::fromLatin1(Detail::RandomBytes(128).toHex()));
    Bn n(AuthenticationHelper::NHex()), a;
    BnCtx ctx;
    BN_mod(a.p, raw.p, n.p, ctx.p);
    return a.hex();
}

} // namespace

AuthenticationHelper::AuthenticationHelper(QString poolName) : poolName_(std::move(poolName))
{
    {
        QMutexLocker lock(&seamMutex);
        smallAHex_ = testSecret;
    }
    if (smallAHex_.isEmpty())
        smallAHex_ = randomSmallA();
}

// The secret is parsed only when LargeAHex or SHex needs it, so text that is not hex fails there
// with CloudError.
AuthenticationHelper::AuthenticationHelper(QString poolName, QString smallAHex)
    : poolName_(std::move(poolName)), smallAHex_(std::move(smallAHex))
{}

QString AuthenticationHelper::NHex()
{
    static const QString n = [] {
        Bn p;
        BN_get_rfc3526_prime_3072(p.p);
        return p.hex();
    }();
    return n;
}

QString AuthenticationHelper::KHex()
{
    // k is the hash of N and g. N has its top bit set and so gets a 00 byte in front; 2 is hashed
    // as the byte 02.
    static const QString k = hashOfHex(PadHex(NHex()) + PadHex(QStringLiteral("2")));
    return k;
}

// Spells a number as whole bytes whose top bit is clear, so that it reads as positive in two's
// complement. "2" becomes "02", "80" becomes "0080", "007f" becomes "7f" and empty text becomes
// "00". Both sides must hash the same bytes, so a change here breaks every value derived from a
// hash.
QString AuthenticationHelper::PadHex(const QString& hex)
{
    QString s = hex.toLower();
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    if (s.isEmpty())
        s = QStringLiteral("0");
    if (s.size() % 2 == 1)
        s.prepend(QLatin1Char('0'));
    else if (QStringLiteral("89abcdef").contains(s.at(0)))
        s.prepend(QStringLiteral("00"));
    return s;
}

QString AuthenticationHelper::LargeAHex() const
{
    Bn a(smallAHex_), g(QStringLiteral("2")), n(NHex()), A;
    BnCtx ctx;
    BN_mod_exp(A.p, g.p, a.p, n.p, ctx.p);
    if (BN_is_zero(A.p))
        throw CloudError(QStringLiteral("SRP: A mod N is zero"));
    return A.hex();
}

QString AuthenticationHelper::UHex(const QString& srpBHex) const
{
    // Reading B as a number first makes its letter case and leading zeros irrelevant to the hash.
    Bn b(srpBHex);
    return Bn(hashOfHex(PadHex(LargeAHex()) + PadHex(b.hex()))).hex();
}

QString AuthenticationHelper::XHex(const QString& poolName, const QString& userIdForSrp,
                                   const QString& password, const QString& saltHex)
{
    // The inner hash goes on as its full 64 digits, leading zeros included; only the salt is
    // padded as a number.
    const QString inner = hexHash((poolName + userIdForSrp + QLatin1Char(':') + password).toUtf8());
    return Bn(hashOfHex(PadHex(saltHex) + inner)).hex();
}

QString AuthenticationHelper::SHex(const QString& srpBHex, const QString& saltHex,
                                   const QString& userIdForSrp, const QString& password) const
{
    Bn n(NHex()), g(QStringLiteral("2")), k(KHex()), B(srpBHex), a(smallAHex_);
    BnCtx ctx;
    Bn bModN;
    // B is reduced and tested before the password is used: with B a multiple of N the base would
    // no longer depend on B.
    BN_mod(bModN.p, B.p, n.p, ctx.p);
    if (BN_is_zero(bModN.p))
        throw CloudError(QStringLiteral("SRP: B mod N is zero"));
    Bn u(UHex(srpBHex));
    if (BN_is_zero(u.p))
        throw CloudError(QStringLiteral("SRP: u is zero"));
    Bn x(XHex(poolName_, userIdForSrp, password, saltHex));
    Bn gx, kgx, base, ux, exponent, S;
    BN_mod_exp(gx.p, g.p, x.p, n.p, ctx.p);
    BN_mod_mul(kgx.p, k.p, gx.p, n.p, ctx.p);
    // The modular subtraction keeps the base from going negative: with N = 23, B = 3 and k * g^x =
    // 5 it gives 21, not -2.
    BN_mod_sub(base.p, bModN.p, kgx.p, n.p, ctx.p); // in [0, N)
    BN_mul(ux.p, u.p, x.p, ctx.p);
    BN_add(exponent.p, a.p, ux.p);
    BN_mod_exp(S.p, base.p, exponent.p, n.p, ctx.p);
    return S.hex();
}

QByteArray AuthenticationHelper::PasswordAuthenticationKey(const QString& srpBHex, const QString& saltHex,
                                                           const QString& userIdForSrp,
                                                           const QString& password) const
{
    const QString s = SHex(srpBHex, saltHex, userIdForSrp, password);
    const QString u = UHex(srpBHex);
    // This is HKDF with u as the salt and S as the input key. One expansion block, marked by the
    // counter byte 1, yields 32 bytes, of which the first 16 are kept.
    const QByteArray prk =
        HmacSha256(QByteArray::fromHex(PadHex(u).toLatin1()), QByteArray::fromHex(PadHex(s).toLatin1()));
    QByteArray info("Caldera Derived Key");
    info.append(char(1));
    return HmacSha256(prk, info).left(16);
}

QString AuthenticationHelper::PasswordClaimSignature(const QByteArray& key, const QString& userIdForSrp,
                                                     const QString& secretBlockBase64,
                                                     const QString& timestamp) const
{
    // The parts are joined without separators and the secret block is signed as decoded bytes. The
    // timestamp is signed character for character, so the caller must send this same string.
    const QByteArray message = poolName_.toUtf8() + userIdForSrp.toUtf8() +
                               QByteArray::fromBase64(secretBlockBase64.toLatin1()) + timestamp.toUtf8();
    return QString::fromLatin1(HmacSha256(key, message).toBase64());
}

QString AuthenticationHelper::Timestamp(const QDateTime& utc)
{
    // The fixed locale keeps day and month names English on any system. UTC is literal text in the
    // format, true only because the time is converted first.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(utc.toUTC(), QStringLiteral("ddd MMM d HH:mm:ss 'UTC' yyyy"));
}

QDateTime AuthenticationHelper::Now()
{
    QMutexLocker lock(&seamMutex);
    // The test clock runs while the mutex is held, so it must not call Now() or the setters: the
    // mutex is not recursive.
    return testClock ? testClock() : QDateTime::currentDateTimeUtc();
}

QString AuthenticationHelper::SecretHash(const QString& username, const QString& clientId,
                                         const QString& clientSecret)
{
    return QString::fromLatin1(HmacSha256(clientSecret.toUtf8(), (username + clientId).toUtf8()).toBase64());
}

void AuthenticationHelper::SetTestSecret(const QString& smallAHex)
{
    QMutexLocker lock(&seamMutex);
    testSecret = smallAHex;
}

void AuthenticationHelper::SetTestClock(std::function<QDateTime()> utcNow)
{
    QMutexLocker lock(&seamMutex);
    testClock = std::move(utcNow);
}

} // namespace Velmora::CloudKit
