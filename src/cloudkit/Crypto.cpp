#include "Crypto.h"

#include "CloudErrors.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>

namespace Velmora::CloudKit::Detail {

namespace {

// The algorithms are looked up once: OpenSSL's one-shot calls fetch them again on every call,
// which costs more than hashing a request.
const EVP_MD* sha256()
{
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md)
        throw CloudError(QStringLiteral("SHA-256 is not available"));
    return md;
}

struct MacContextFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// An HMAC-SHA256 context of this thread, given a new key for each use.
EVP_MAC_CTX* hmacContext()
{
    thread_local std::unique_ptr<EVP_MAC_CTX, MacContextFree> context = [] {
        static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        std::unique_ptr<EVP_MAC_CTX, MacContextFree> c(mac ? EVP_MAC_CTX_new(mac) : nullptr);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (c && EVP_MAC_CTX_set_params(c.get(), params) != 1)
            c.reset();
        return c;
    }();
    if (!context)
        throw CloudError(QStringLiteral("HMAC-SHA256 is not available"));
    return context.get();
}

} // namespace

QByteArray Sha256(const QByteArray& data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    if (!EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char*>(out.data()),
                    nullptr, sha256(), nullptr))
        throw CloudError(QStringLiteral("SHA-256 failed"));
    return out;
}

QByteArray HmacSha256(const QByteArray& key, const QByteArray& data)
{
    EVP_MAC_CTX* const c = hmacContext();
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    size_t length = 0;
    // An empty key still has to reach OpenSSL as a key: it refuses a null pointer.
    static const unsigned char none = 0;
    const auto* k = key.isEmpty() ? &none : reinterpret_cast<const unsigned char*>(key.constData());
    if (EVP_MAC_init(c, k, size_t(key.size()), nullptr) != 1 ||
        EVP_MAC_update(c, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) !=
            1 ||
        EVP_MAC_final(c, reinterpret_cast<unsigned char*>(out.data()), &length, size_t(out.size())) != 1 ||
        length != SHA256_DIGEST_LENGTH)
        throw CloudError(QStringLiteral("HMAC-SHA256 failed"));
    return out;
}

QByteArray RandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw CloudError(QStringLiteral("no random bytes"));
    return out;
}

} // namespace Velmora::CloudKit::Detail
