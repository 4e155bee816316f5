#pragma once
// Small OpenSSL helpers shared by the local cloud's services.
#include <QByteArray>
#include <QString>

namespace LocalCloud::Crypto {

QByteArray sha256(const QByteArray& data);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
QByteArray randomBytes(int count);
// Random text of the given length from an alphabet.
QString randomText(int length, const QString& alphabet);
QString randomUuid();
// Constant-time comparison of two byte strings.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);
QByteArray base64Url(const QByteArray& data);
QByteArray fromBase64Url(const QByteArray& text, bool* ok = nullptr);

} // namespace LocalCloud::Crypto
