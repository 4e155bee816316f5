#pragma once
#include "HttpClient.h"

#include <QDateTime>
#include <QString>

namespace Velmora::CloudKit {

// Temporary (or long-term) service credentials.
struct ImmutableCredentials {
    QString AccessKey;
    QString SecretKey;
    QString Token; // session token; empty for long-term keys
    bool UseToken() const { return !Token.isEmpty(); }
};

// AWS Signature Version 4 in the Authorization header. Every header of the request is signed,
// with host, x-amz-date and (with a session token) x-amz-security-token added; for "s3" also
// x-amz-content-sha256 (when not given) and the path encoded once, for other services twice.
// The signing key of a secret, day, region and service is derived once per thread and kept.
class SigV4Signer {
public:
    // Signs with the real clock: services compare the signing time with their own clocks.
    static void Sign(HttpRequest& request, const ImmutableCredentials& credentials, const QString& region,
                     const QString& service);
    static void Sign(HttpRequest& request, const ImmutableCredentials& credentials, const QString& region,
                     const QString& service, const QDateTime& signingTimeUtc);

    // Steps, for tests and diagnosis.
    static QByteArray CanonicalRequest(const HttpRequest& request, const QString& service,
                                       QByteArray* signedHeaders = nullptr);
    static QByteArray StringToSign(const QDateTime& signingTimeUtc, const QString& region,
                                   const QString& service, const QByteArray& canonicalRequest);
    static QByteArray Signature(const QString& secretKey, const QDateTime& signingTimeUtc,
                                const QString& region, const QString& service,
                                const QByteArray& stringToSign);
    // RFC 3986 encoding of AWS: unreserved characters kept, everything else %XX (upper case);
    // '/' kept when keepSlash.
    static QByteArray UriEncode(const QByteArray& bytes, bool keepSlash);
};

} // namespace Velmora::CloudKit
