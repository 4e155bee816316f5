#pragma once
// Inside the kit: the hashes the protocols need (OpenSSL).
#include <QByteArray>

namespace Velmora::CloudKit::Detail {

QByteArray Sha256(const QByteArray& data);
QByteArray HmacSha256(const QByteArray& key, const QByteArray& data);
QByteArray RandomBytes(int count);

} // namespace Velmora::CloudKit::Detail
