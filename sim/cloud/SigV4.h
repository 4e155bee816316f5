#pragma once
// Verification of AWS Signature Version 4 request signatures (header form).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace LocalCloud::SigV4 {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method;
    QByteArray path;  // as sent, percent-encoded
    QByteArray query; // as sent, without "?"
    Headers headers;  // as sent
    QByteArray body;
};

enum class PathStyle { EncodeTwice, EncodeOnce }; // most services / storage

struct Authorization {
    QString accessKeyId;
    QString date; // yyyyMMdd of the credential scope
    QString region;
    QString service;
    QByteArray signedHeaders; // "a;b;c"
    QByteArray signature;     // lower-case hex
    QByteArray amzDate;       // yyyyMMddTHHmmssZ
};

struct Refusal {
    QString code; // MissingAuthenticationToken, IncompleteSignature, SignatureDoesNotMatch, ...
    QString message;
};

// Reads the Authorization and X-Amz-Date headers. Returns false and fills `refusal` when the
// request carries no signature or a malformed one.
bool parse(const Request& request, Authorization& auth, Refusal& refusal);

QByteArray canonicalRequest(const Request& request, const Authorization& auth, PathStyle style,
                            bool* headersComplete = nullptr);
QByteArray stringToSign(const QByteArray& canonical, const Authorization& auth);
QByteArray signature(const QByteArray& secretKey, const Authorization& auth, const QByteArray& stringToSign);

// Full check against the secret of the access key: scope (region, service), signed headers
// (host and x-amz-date or date required), payload hash, the signature itself and the time
// skew (at most maxSkewSeconds from `now`; a negative value skips that check).
bool verify(const Request& request, const Authorization& auth, const QByteArray& secretKey,
            const QString& region, const QString& service, PathStyle style, const QDateTime& now,
            int maxSkewSeconds, Refusal& refusal);

QByteArray header(const Headers& headers, const QByteArray& lowerName);
QByteArray uriEncode(const QByteArray& bytes, bool keepSlash);
QByteArray percentDecode(const QByteArray& bytes);

} // namespace LocalCloud::SigV4
