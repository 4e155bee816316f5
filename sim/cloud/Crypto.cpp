/*
 * Wraps the OpenSSL and Qt primitives for hashing, message authentication, random values and
 * URL-friendly base64 in functions on QByteArray and QString. Failures in OpenSSL surface as
 * std::runtime_error, so callers need not check results, while undecodable base64 is reported
 * through a flag. The hash algorithm is shared by the process and the HMAC context is kept per
 * thread; the random text and UUID functions draw on the same byte source.
 */
#include "Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace LocalCloud::Crypto {

namespace {

// Looked up once: the one-shot calls look the algorithm up again each time, which costs more
// than hashing a request.
const EVP_MD* sha256Digest()
{
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md)
        throw std::runtime_error("SHA-256 unavailable");
    return md;
}

// One HMAC-SHA256 context per thread, keyed anew for each use.
EVP_MAC_CTX* hmacContext()
{
    // Wrapped in a struct so that the destructor releases the context when its thread ends.
    struct Context {
        EVP_MAC_CTX* ctx = nullptr;
        Context()
        {
            EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
            ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
            EVP_MAC_free(mac); // the context holds its own reference
            // A writable array, because the OSSL_PARAM constructor takes a plain char pointer; the
            // length 0 makes it measure the string. With the digest set once here, later calls
            // only need to pass a key.
            char digest[] = "SHA256";
            OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                   OSSL_PARAM_construct_end()};
            if (ctx && EVP_MAC_CTX_set_params(ctx, params) != 1) {
                EVP_MAC_CTX_free(ctx);
                ctx = nullptr;
            }
        }
        ~Context() { EVP_MAC_CTX_free(ctx); }
    };
    thread_local Context c;
    if (!c.ctx)
        throw std::runtime_error("HMAC-SHA256 unavailable");
    return c.ctx;
}

} // namespace

QByteArray sha256(const QByteArray& data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char*>(out.data()),
                   nullptr, sha256Digest(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    EVP_MAC_CTX* ctx = hmacContext();
    // A key of no bytes is still a key: a null pointer would keep the previous one.
    static const unsigned char empty[1] = {0};
    // The length passed on is still key.size(), so the placeholder byte is not read as part of the
    // key.
    const unsigned char* k = key.isEmpty() ? empty : reinterpret_cast<const unsigned char*>(key.constData());
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    size_t len = 0;
    if (EVP_MAC_init(ctx, k, size_t(key.size()), nullptr) != 1 ||
        EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) !=
            1 ||
        EVP_MAC_final(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, size_t(out.size())) != 1)
        throw std::runtime_error("HMAC-SHA256 failed");
    out.resize(qsizetype(len));
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("random source failed");
    return out;
}

// The alphabet must not be empty, as its size is the divisor. Two bytes per character keep the
// remainder nearly even: with 10 symbols, the first six come from 6554 of the 65536 values and the
// others from 6553.
QString randomText(int length, const QString& alphabet)
{
    QString out;
    out.reserve(length);
    const QByteArray bytes = randomBytes(length * 2);
    for (int i = 0; i < length; ++i) {
        const quint16 r = quint16(quint8(bytes[2 * i]) << 8 | quint8(bytes[2 * i + 1]));
        out.append(alphabet[r % alphabet.size()]);
    }
    return out;
}

QString randomUuid()
{
    QByteArray b = randomBytes(16);
    // Marks the UUID as version 4 and, in byte 8, as the standard variant: 0xff becomes 0x4f here
    // and 0xbf there. The other 122 bits stay random.
    b[6] = char((b[6] & 0x0f) | 0x40);
    b[8] = char((b[8] & 0x3f) | 0x80);
    const QString hex = QString::fromLatin1(b.toHex());
    return hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
           hex.mid(20, 12);
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // CRYPTO_memcmp takes one length for both sides, so they must be equally long before it runs.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray base64Url(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray fromBase64Url(const QByteArray& text, bool* ok)
{
    // Without the abort flag Qt would skip invalid characters and return what is left; with it
    // such text counts as an error. ok may be null if the caller does not need to know.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                           QByteArray::AbortOnBase64DecodingErrors);
    if (ok)
        *ok = bool(result);
    return result.decoded;
}

} // namespace LocalCloud::Crypto
