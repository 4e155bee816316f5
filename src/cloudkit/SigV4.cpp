/*
 * Signs an HttpRequest with AWS Signature Version 4 by adding headers to it. Sign() first
 * completes the headers, then builds the canonical request, hashes it into the string to sign, and
 * computes an HMAC over that with a key derived from the secret, day, region and service. The
 * canonical text covers the method, path, query, headers and body hash, so none of these may
 * change after signing. The public steps can also be called singly, with a given time, and share
 * the same helpers.
 */
#include "SigV4.h"

#include "Crypto.h"

#include <QMap>
#include <algorithm>

namespace Velmora::CloudKit {
namespace {

using Detail::HmacSha256;
using Detail::Sha256;

// Quotes keep T and Z as plain letters, and toUTC makes the Z true for a time in any zone:
// 20240102T030405Z.
QString amzDate(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

QString shortDate(const QDateTime& t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd"));
}

// The result, such as 20240102/eu-west-1/s3/aws4_request, goes into both the string to sign and
// the authorization header, and the two must match.
QByteArray scope(const QByteArray& day, const QString& region, const QString& service)
{
    return day + '/' + region.toUtf8() + '/' + service.toUtf8() + "/aws4_request";
}

// Four lines, the last being the lower-case hex hash of the canonical request, so the text to sign
// stays short however large the request is.
QByteArray stringToSign(const QByteArray& amzDate, const QByteArray& scope,
                        const QByteArray& canonicalRequest)
{
    return "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope + '\n' + Sha256(canonicalRequest).toHex();
}

QByteArray headerValue(const QByteArray& value)
{
    return value.simplified(); // trimmed, inner runs of blanks made one
}

// Removes every header of that name in any letter case first, so signing a request again does not
// leave two dates or tokens.
void setHeader(HttpHeaders& headers, const QByteArray& name, const QByteArray& value)
{
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

bool hasHeader(const HttpHeaders& headers, const QByteArray& name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray hostOf(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QStringLiteral("https") ? 443 : 80;
    if (url.port() != -1 && url.port() != defaultPort)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// The key of a day, region and service, derived by four HMACs; kept, since every request of a
// day signs with the same one. A few entries: the kit signs for more than one service.
QByteArray signingKey(const QString& secretKey, const QByteArray& day, const QString& region,
                      const QString& service)
{
    struct Entry {
        QString secretKey;
        QByteArray day;
        QString region;
        QString service;
        QByteArray key;
    };
    // One list per thread, so no lock is needed.
    thread_local QList<Entry> kept;
    for (const Entry& e : kept)
        if (e.day == day && e.service == service && e.region == region && e.secretKey == secretKey)
            return e.key;
    // Each result is the key of the next HMAC, so the order day, region, service, fixed ending
    // cannot change.
    const QByteArray kDate = HmacSha256("AWS4" + secretKey.toUtf8(), day);
    const QByteArray kRegion = HmacSha256(kDate, region.toUtf8());
    const QByteArray kService = HmacSha256(kRegion, service.toUtf8());
    const QByteArray kSigning = HmacSha256(kService, "aws4_request");
    // At most four entries stay; the oldest goes first, which also clears out keys of past days.
    if (kept.size() >= 4)
        kept.removeFirst();
    kept.append({secretKey, day, region, service, kSigning});
    return kSigning;
}

QByteArray signatureOf(const QString& secretKey, const QByteArray& day, const QString& region,
                       const QString& service, const QByteArray& stringToSign)
{
    return HmacSha256(signingKey(secretKey, day, region, service), stringToSign).toHex();
}

} // namespace

// Works on bytes, so UTF-8 text gives one escape per byte: "é" becomes %C3%A9. The hex digits must
// be upper case, since the encoded text is part of what is signed.
QByteArray SigV4Signer::UriEncode(const QByteArray& bytes, bool keepSlash)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Without the cast a byte above 127 could be negative and index outside the hex table.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || (keepSlash && c == '/')) {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xf]);
        }
    }
    return out;
}

// Builds the text that both sides must derive byte for byte. It reads the request as it stands and
// adds nothing, so the headers to be signed must already be set.
QByteArray SigV4Signer::CanonicalRequest(const HttpRequest& request, const QString& service,
                                         QByteArray* signedHeaders)
{
    // Path: S3 signs it encoded once, the other services encode the encoded path again.
    QByteArray path = QByteArray::fromPercentEncoding(request.Url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        path = "/";
    QByteArray canonicalPath = UriEncode(path, true);
    // "/a b" is signed as "/a%20b" for s3 and as "/a%2520b" for the other services.
    if (service != QStringLiteral("s3"))
        canonicalPath = UriEncode(canonicalPath, true);

    QList<QPair<QByteArray, QByteArray>> query;
    const QByteArray rawQuery = request.Url.query(QUrl::FullyEncoded).toLatin1();
    if (!rawQuery.isEmpty()) {
        for (const QByteArray& item : rawQuery.split('&')) {
            const qsizetype eq = item.indexOf('=');
            const QByteArray k = eq < 0 ? item : item.left(eq);
            const QByteArray v = eq < 0 ? QByteArray() : item.mid(eq + 1);
            // Decoding first brings differently escaped forms of one value to the same text. A
            // name without '=' gets an empty value: "b=2&a" ends up as "a=&b=2".
            query.append({UriEncode(QByteArray::fromPercentEncoding(k), false),
                          UriEncode(QByteArray::fromPercentEncoding(v), false)});
        }
        // Sorted after encoding, by name and then by value, because the order is that of the
        // encoded bytes.
        std::sort(query.begin(), query.end());
    }
    QByteArrayList queryItems;
    for (const auto& [k, v] : query)
        queryItems.append(k + '=' + v);

    // The map puts the lower-case names in the sorted order the signature needs and gathers
    // repeated headers, whose values are joined with commas in the order they were added.
    QMap<QByteArray, QByteArrayList> headers;
    for (const auto& h : request.Headers)
        headers[h.first.toLower()].append(headerValue(h.second));
    QByteArray canonicalHeaders;
    QByteArrayList names;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // Each header ends its own line, so the extra newline in the return value makes the blank
        // line before the list of names.
        canonicalHeaders += it.key() + ':' + it.value().join(',') + '\n';
        names.append(it.key());
    }
    const QByteArray signedList = names.join(';');
    if (signedHeaders)
        *signedHeaders = signedList;

    QByteArray payloadHash;
    for (const auto& h : request.Headers)
        if (h.first.compare("x-amz-content-sha256", Qt::CaseInsensitive) == 0)
            payloadHash = h.second;
    // A hash given in the header is used as it stands, which spares hashing the body a second
    // time.
    if (payloadHash.isEmpty())
        payloadHash = Sha256(request.Body).toHex();

    return request.Method + '\n' + canonicalPath + '\n' + queryItems.join('&') + '\n' + canonicalHeaders +
           '\n' + signedList + '\n' + payloadHash;
}

QByteArray SigV4Signer::StringToSign(const QDateTime& signingTimeUtc, const QString& region,
                                     const QString& service, const QByteArray& canonicalRequest)
{
    return stringToSign(amzDate(signingTimeUtc).toLatin1(),
                        scope(shortDate(signingTimeUtc).toLatin1(), region, service), canonicalRequest);
}

// Only the day of the time counts here; it must be the day in the scope of stringToSign.
QByteArray SigV4Signer::Signature(const QString& secretKey, const QDateTime& signingTimeUtc,
                                  const QString& region, const QString& service,
                                  const QByteArray& stringToSign)
{
    return signatureOf(secretKey, shortDate(signingTimeUtc).toLatin1(), region, service, stringToSign);
}

void SigV4Signer::Sign(HttpRequest& request, const ImmutableCredentials& credentials, const QString& region,
                       const QString& service)
{
    Sign(request, credentials, region, service, QDateTime::currentDateTimeUtc());
}

void SigV4Signer::Sign(HttpRequest& request, const ImmutableCredentials& credentials, const QString& region,
                       const QString& service, const QDateTime& signingTimeUtc)
{
    // An old authorization header would otherwise be signed along with the rest, as
    // CanonicalRequest takes in every header.
    request.Headers.removeIf(
        [](const auto& h) { return h.first.compare("authorization", Qt::CaseInsensitive) == 0; });
    // A host set by the caller stays and is the one signed.
    if (!hasHeader(request.Headers, "host"))
        request.Headers.append({"host", hostOf(request.Url)});
    // The time's two forms, made once.
    const QByteArray date = amzDate(signingTimeUtc).toLatin1();
    // Cutting the day from the full time keeps both on one instant: 20240102T030405Z gives
    // 20240102.
    const QByteArray day = date.left(8);
    setHeader(request.Headers, "x-amz-date", date);
    // The token has to be in place before CanonicalRequest runs, so that the signature covers it.
    if (credentials.UseToken())
        setHeader(request.Headers, "x-amz-security-token", credentials.Token.toUtf8());
    // S3 wants the body hash as a header too. CanonicalRequest picks it up from there, and a value
    // set by the caller is kept.
    if (service == QStringLiteral("s3") && !hasHeader(request.Headers, "x-amz-content-sha256"))
        request.Headers.append({"x-amz-content-sha256", Sha256(request.Body).toHex()});
    QByteArray signedHeaders;
    const QByteArray canonical = CanonicalRequest(request, service, &signedHeaders);
    const QByteArray credentialScope = scope(day, region, service);
    const QByteArray signature = signatureOf(credentials.SecretKey, day, region, service,
                                             stringToSign(date, credentialScope, canonical));
    // Added last because it carries the signature and cannot be part of what is signed. The list
    // of names tells the service which headers to include when it repeats the calculation.
    request.Headers.append({"authorization", "AWS4-HMAC-SHA256 Credential=" + credentials.AccessKey.toUtf8() +
                                                 '/' + credentialScope + ", SignedHeaders=" + signedHeaders +
                                                 ", Signature=" + signature});
}

} // namespace Velmora::CloudKit
