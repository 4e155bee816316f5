/*
 * Runs the server half of an SRP sign-in on OpenSSL big numbers. makeVerifier turns a password
 * into a salt and verifier through computeX. A Session starts from a stored verifier, offers B,
 * takes the client's A in deriveKey and checks the client's proof in verify. verify accepts
 * nothing until deriveKey has succeeded, because the two share key_. Numbers pass between the
 * functions as hex text and go through padHex before they are hashed, since client and server must
 * hash the very same bytes.
 */
#include "Srp.h"

#include "Crypto.h"

#include <QRegularExpression>
#include <openssl/bn.h>
#include <stdexcept>

namespace LocalCloud::Srp {

namespace {

const char* const kGroupN =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
    "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
    "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
    "15728E5A8AAAC42DAD33170D04507A33A85521ABDF1CBA64ECFB850458DBEF0A8AEA71575D060C7DB3970F85A6E1E4C7"
    "ABF5AE8CDB0933D71E8C94E04A25619DCEE3D2261AD2EE6BF12FFA06D98A0864D87602733EC86A64521F2B18177B200C"
    "BBE117577A615D6C770988C0BAD946E208E24FA074E5AB3143DB5BFCE0FD108E4B82D120A93AD2CAFFFFFFFFFFFFFFFF";

struct BnDeleter {
    // Wipes the number before freeing it, because secrets such as b, x and S are held in a Bn.
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

struct CtxDeleter {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

Bn newBn()
{
    Bn b(BN_new());
    if (!b)
        throw std::runtime_error("out of memory");
    return b;
}

// BN_hex2bn stops at the first character that is not a hex digit and returns how many it read, so
// comparing that count with the length refuses partly valid text: "12g4" gives 2, not 4.
Bn fromHex(const QString& hex)
{
    BIGNUM* raw = nullptr;
    const QByteArray latin = hex.toLatin1();
    if (latin.isEmpty() || BN_hex2bn(&raw, latin.constData()) != latin.size())
        throw std::invalid_argument("not a hexadecimal number");
    return Bn(raw);
}

bool isHex(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]+\\z"));
    return re.match(text).hasMatch();
}

QString toHex(const BIGNUM* b)
{
    char* raw = BN_bn2hex(b);
    QString out = QString::fromLatin1(raw).toLower();
    OPENSSL_free(raw);
    // BN_bn2hex writes whole bytes; the protocol's plain hex has no leading zeros.
    while (out.size() > 1 && out.startsWith(QLatin1Char('0')))
        out.remove(0, 1);
    if (out.isEmpty())
        out = QStringLiteral("0");
    return out;
}

// Hashes the bytes that the hex stands for, not its characters. The text must have an even number
// of digits, which padHex ensures for numbers.
QByteArray hashHex(const QString& hex)
{
    return Crypto::sha256(QByteArray::fromHex(hex.toLatin1()));
}

const BIGNUM* groupN()
{
    static Bn n = fromHex(QString::fromLatin1(kGroupN));
    return n.get();
}

const BIGNUM* groupG()
{
    static Bn g = [] {
        Bn b = newBn();
        BN_set_word(b.get(), 2);
        return b;
    }();
    return g.get();
}

Bn hashToBn(const QByteArray& digest)
{
    return fromHex(QString::fromLatin1(digest.toHex()));
}

} // namespace

// Examples: "abc" becomes "0abc", "9f" becomes "009f", "7f" stays as it is. Padding a padded value
// again changes nothing, so a stored salt can go through here once more.
QString padHex(const QString& hexIn)
{
    // The value counts, not its spelling: leading zeros go before the padding rule applies.
    QString hex = hexIn.toLower();
    while (hex.size() > 1 && hex.startsWith(QLatin1Char('0')))
        hex.remove(0, 1);
    if (hex.size() % 2 == 1)
        hex.prepend(QLatin1Char('0'));
    if (!hex.isEmpty() && QStringLiteral("89abcdef").contains(hex[0]))
        hex.prepend(QStringLiteral("00"));
    return hex;
}

QString nHex()
{
    return toHex(groupN());
}

// k = H(pad(N) | pad(g)). The generator 2 enters the hash as the byte 02.
QString kHex()
{
    return QString::fromLatin1(hashHex(padHex(toHex(groupN())) + padHex(toHex(groupG()))).toHex());
}

QString computeX(const QString& saltHex, const QString& poolName, const QString& userId,
                 const QString& password)
{
    const QByteArray inner = Crypto::sha256((poolName + userId + QLatin1Char(':') + password).toUtf8());
    return QString::fromLatin1(hashHex(padHex(saltHex) + QString::fromLatin1(inner.toHex())).toHex());
}

Verifier makeVerifier(const QString& saltHex, const QString& poolName, const QString& userId,
                      const QString& password)
{
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    Bn x = fromHex(computeX(saltHex, poolName, userId, password));
    Bn v = newBn();
    BN_mod_exp(v.get(), groupG(), x.get(), groupN(), ctx.get());
    return {padHex(saltHex), toHex(v.get())};
}

Verifier makeVerifier(const QString& poolName, const QString& userId, const QString& password)
{
    const QString salt = QString::fromLatin1(Crypto::randomBytes(16).toHex());
    return makeVerifier(salt, poolName, userId, password);
}

// Recomputes the verifier with the stored salt. poolName and userId must be the ones used when it
// was made, because both are hashed into x.
bool checkPassword(const Verifier& stored, const QString& poolName, const QString& userId,
                   const QString& password)
{
    const Verifier again = makeVerifier(stored.saltHex, poolName, userId, password);
    return Crypto::equalConstantTime(again.verifierHex.toLatin1(), stored.verifierHex.toLatin1());
}

struct Session::Numbers {
    Bn v;
    Bn b;
    Bn B;
};

Session::Session(const QString& verifierHex, const QString& smallBHex) : d(new Numbers)
{
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    d->v = fromHex(verifierHex);
    Bn k = fromHex(kHex());
    for (;;) {
        if (smallBHex.isEmpty()) {
            const QByteArray rnd = Crypto::randomBytes(128);
            d->b = fromHex(QString::fromLatin1(rnd.toHex()));
        } else {
            d->b = fromHex(smallBHex);
        }
        // B = (k*v + g^b) mod N
        Bn kv = newBn();
        Bn gb = newBn();
        d->B = newBn();
        BN_mod_mul(kv.get(), k.get(), d->v.get(), groupN(), ctx.get());
        BN_mod_exp(gb.get(), groupG(), d->b.get(), groupN(), ctx.get());
        BN_mod_add(d->B.get(), kv.get(), gb.get(), groupN(), ctx.get());
        // A random b that gives B = 0 is drawn again. With a fixed b the result would be the same
        // each time, so the loop ends whatever B is.
        if (!BN_is_zero(d->B.get()) || !smallBHex.isEmpty())
            break;
    }
}

Session::~Session() = default;

QString Session::bHex() const
{
    return toHex(d->B.get());
}

bool Session::deriveKey(const QString& aHex)
{
    // Clearing the old key first means that a refused A leaves no key behind, and verify then
    // fails.
    key_.clear();
    if (!isHex(aHex) || aHex.size() > 2048)
        return false;
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    Bn A = fromHex(aHex);
    Bn aModN = newBn();
    BN_mod(aModN.get(), A.get(), groupN(), ctx.get());
    // If A is a multiple of N, S becomes 0 whatever the password is, so the key would prove
    // nothing.
    if (BN_is_zero(aModN.get()))
        return false;
    // u hashes A as the client sent it, not reduced mod N, because the client hashes its own A.
    const QByteArray uDigest = hashHex(padHex(toHex(A.get())) + padHex(bHex()));
    Bn u = hashToBn(uDigest);
    if (BN_is_zero(u.get()))
        return false;
    // S = (A * v^u)^b mod N
    Bn vu = newBn();
    Bn base = newBn();
    Bn S = newBn();
    BN_mod_exp(vu.get(), d->v.get(), u.get(), groupN(), ctx.get());
    BN_mod_mul(base.get(), aModN.get(), vu.get(), groupN(), ctx.get());
    BN_mod_exp(S.get(), base.get(), d->b.get(), groupN(), ctx.get());
    uHex_ = toHex(u.get());
    sHex_ = toHex(S.get());
    // HKDF with SHA-256: u is the salt and S the input key. The appended byte 1 is the counter of
    // the first output block, and one 32-byte block covers the 16 bytes needed.
    const QByteArray prk = Crypto::hmacSha256(QByteArray::fromHex(padHex(uHex_).toLatin1()),
                                              QByteArray::fromHex(padHex(sHex_).toLatin1()));
    QByteArray info("Caldera Derived Key");
    info.append(char(1));
    key_ = Crypto::hmacSha256(prk, info).left(16);
    return true;
}

// The parts are joined without separators, in this order. secretBlock is the raw block, not its
// base64 text.
QByteArray Session::expectedSignature(const QString& poolName, const QString& userId,
                                      const QByteArray& secretBlock, const QString& timestamp) const
{
    QByteArray msg = poolName.toUtf8();
    msg += userId.toUtf8();
    msg += secretBlock;
    msg += timestamp.toUtf8();
    return Crypto::hmacSha256(key_, msg).toBase64();
}

bool Session::verify(const QString& poolName, const QString& userId, const QByteArray& secretBlock,
                     const QString& timestamp, const QByteArray& signatureBase64) const
{
    // Without a derived key the HMAC would run under an empty key, which is no secret.
    if (key_.isEmpty())
        return false;
    return Crypto::equalConstantTime(expectedSignature(poolName, userId, secretBlock, timestamp),
                                     signatureBase64);
}

// Checks the form, not the calendar. The day has no leading zero: "Jan 5" passes and "Jan 05" does
// not. \z is used because $ would also accept a trailing newline.
bool isTimestampForm(const QString& timestamp)
{
    static const QRegularExpression re(
        QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                       "([1-9]|[12][0-9]|3[01]) [0-2][0-9]:[0-5][0-9]:[0-6][0-9] UTC [0-9]{4}\\z"));
    return re.match(timestamp).hasMatch();
}

} // namespace LocalCloud::Srp
