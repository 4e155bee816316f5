#include "Crypto.h"

#include "CloudErrors.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace Velmora::CloudKit::Detail {

QByteArray Sha256(const QByteArray& data)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray HmacSha256(const QByteArray& key, const QByteArray& data)
{
    unsigned int length = SHA256_DIGEST_LENGTH;
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()),
              reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()),
              reinterpret_cast<unsigned char*>(out.data()), &length))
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
