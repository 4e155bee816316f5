/*
 * Checks requests signed with AWS Signature Version 4 by rebuilding the signature on the server
 * side and comparing it with the one the client sent. parse() turns the Authorization header into
 * an Authorization, and verify() takes that result together with the secret key its caller
 * supplies. verify() then runs canonicalRequest(), stringToSign() and signature() in that order,
 * each feeding the next. The helpers bring header, query and path bytes into one fixed form, since
 * a single differing byte changes the hash. Failures are reported as false plus a filled Refusal;
 * on success the Refusal is left untouched. The state kept between calls is a per-thread cache of
 * derived keys.
 */
#include "SigV4.h"

#include "Crypto.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace LocalCloud::SigV4 {

namespace {

QByteArray trimAll(const QByteArray& value)
{
    // Trim and fold runs of spaces into one, as the canonical form wants.
    QByteArray out;
    bool space = false;
    for (char c : value.trimmed()) {
        if (c == ' ' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out.append(' ');
        space = false;
        out.append(c);
    }
    return out;
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

// Splits, decodes and re-encodes each parameter, so different spellings of the same query give the
// same bytes. For example "b=2&a=x+y&c" becomes "a=x%20y&b=2&c=": the pairs are sorted and a name
// without a value still gets its '='.
QByteArray canonicalQuery(const QByteArray& query)
{
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        QByteArray key = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        // Must come before decoding, which leaves '+' alone. A literal plus has to arrive as %2B,
        // and doing this after decoding would turn that one into a space too.
        key.replace('+', "%20");
        value.replace('+', "%20");
        pairs.append({uriEncode(percentDecode(key), false), uriEncode(percentDecode(value), false)});
    }
    // Sorts the encoded forms, by name and then by value, so repeated names also end up in a fixed
    // order.
    std::sort(pairs.begin(), pairs.end());
    QByteArray out;
    for (const auto& p : pairs) {
        if (!out.isEmpty())
            out.append('&');
        out += p.first + '=' + p.second;
    }
    return out;
}

// "yyyyMMddTHHmmssZ", a UTC time; invalid for anything else. Read by hand: Qt's format parser
// goes through the local time zone, which costs a look at the zone file on every request.
QDateTime signingTime(const QByteArray& text)
{
    // Fixing the length and both letters first makes the indexing below stay in bounds. The digit
    // groups then start at 0, 4 and 6 for the date and, past the 'T', at 9, 11 and 13 for the
    // time.
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z')
        return {};
    const auto number = [&text](int from, int digits) {
        int n = 0;
        for (int i = from; i < from + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(9, 2), number(11, 2), number(13, 2));
    // Turns down well-formed digits that name no real moment, such as 20230230 or hour 25.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// What a derived signing key belongs to.
struct KeyScope {
    QByteArray secretKey;
    QString date, region, service;
    bool operator==(const KeyScope&) const = default;
};
// Found by QHash through argument-dependent lookup, so it has to stay in KeyScope's namespace. It
// must cover no field that operator== ignores; a field added to the struct joins the equality by
// itself, but not this hash.
size_t qHash(const KeyScope& s, size_t seed = 0)
{
    return qHashMulti(seed, s.secretKey, s.date, s.region, s.service);
}

QByteArray canonicalPath(const QByteArray& path, PathStyle style)
{
    QByteArray p = path.isEmpty() ? QByteArray("/") : path;
    // Decoding first keeps an already encoded path from being encoded twice: "/a%20b" stays
    // "/a%20b" here, while the other style gives "/a%2520b".
    if (style == PathStyle::EncodeOnce)
        return uriEncode(percentDecode(p), true);
    // Other services: the encoded path is encoded once more.
    return uriEncode(p, true);
}

} // namespace

// Joins repeated headers with commas in request order, so "a" and " b  c " give "a,b c". lowerName
// must already be lower case. An empty result can mean either an absent header or an empty one,
// which is why canonicalRequest() tests for presence separately.
QByteArray header(const Headers& headers, const QByteArray& lowerName)
{
    QByteArray out;
    bool found = false;
    for (const auto& h : headers) {
        if (h.first.toLower() == lowerName) {
            if (found)
                out.append(',');
            out += trimAll(h.second);
            found = true;
        }
    }
    return out;
}

QByteArray uriEncode(const QByteArray& bytes, bool keepSlash)
{
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out.append(c);
        } else {
            out.append('%');
            // The cast keeps bytes above 0x7F from being formatted as negative numbers where char
            // is signed. The padding gives two digits in each case: byte 0x0A becomes "%0A", not
            // "%A".
            out.append(QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper());
        }
    }
    return out;
}

QByteArray percentDecode(const QByteArray& bytes)
{
    return QByteArray::fromPercentEncoding(bytes);
}

// Checks the form of the header only; the signature itself is left to verify(). On failure auth
// may be partly filled and should not be used.
bool parse(const Request& request, Authorization& auth, Refusal& refusal)
{
    const QByteArray value = header(request.headers, "authorization");
    if (value.isEmpty()) {
        refusal = {QStringLiteral("MissingAuthenticationToken"),
                   QStringLiteral("Request is missing Authentication Token")};
        return false;
    }
    const QByteArray scheme("AWS4-HMAC-SHA256 ");
    if (!value.startsWith(scheme)) {
        refusal = {QStringLiteral("IncompleteSignature"),
                   QStringLiteral("Authorization header requires the AWS4-HMAC-SHA256 algorithm")};
        return false;
    }
    QMap<QByteArray, QByteArray> fields;
    for (QByteArray part : value.mid(scheme.size()).split(',')) {
        part = part.trimmed();
        const int eq = part.indexOf('=');
        // Parts without a name or '=' are skipped, and a repeated name keeps its last value. The
        // first '=' splits the part, so later ones stay in the value.
        if (eq > 0)
            fields.insert(part.left(eq), part.mid(eq + 1));
    }
    // The scope has the form key/date/region/service/aws4_request. A missing Credential splits
    // into a single empty item, so the size test below also covers it before any indexing.
    const QList<QByteArray> scope = fields.value("Credential").split('/');
    auth.signedHeaders = fields.value("SignedHeaders");
    // Lowered to match the lowercase output of toHex(). The 64 characters required below are the
    // 32 bytes of a SHA-256 HMAC in hex.
    auth.signature = fields.value("Signature").toLower();
    if (scope.size() != 5 || scope[4] != "aws4_request" || auth.signedHeaders.isEmpty() ||
        auth.signature.size() != 64) {
        refusal = {QStringLiteral("IncompleteSignature"),
                   QStringLiteral("Authorization header requires Credential, SignedHeaders and "
                                  "Signature parameters")};
        return false;
    }
    auth.accessKeyId = QString::fromLatin1(scope[0]);
    auth.date = QString::fromLatin1(scope[1]);
    auth.region = QString::fromLatin1(scope[2]);
    auth.service = QString::fromLatin1(scope[3]);
    auth.amzDate = header(request.headers, "x-amz-date");
    if (auth.amzDate.isEmpty()) {
        refusal = {QStringLiteral("IncompleteSignature"),
                   QStringLiteral("Authorization requires the X-Amz-Date header")};
        return false;
    }
    return true;
}

QByteArray canonicalRequest(const Request& request, const Authorization& auth, PathStyle style,
                            bool* headersComplete)
{
    bool complete = true;
    QByteArray headerBlock;
    const QList<QByteArray> names = auth.signedHeaders.split(';');
    for (const QByteArray& name : names) {
        bool present = false;
        for (const auto& h : request.headers)
            present = present || h.first.toLower() == name;
        // A signed name that is absent still adds an empty "name:" line, so the caller must look
        // at this flag to tell it from an empty header. Names are compared with lowered header
        // names, so a signed name containing capitals counts as absent.
        complete = complete && present;
        headerBlock += name + ':' + header(request.headers, name) + '\n';
    }
    if (headersComplete)
        *headersComplete = complete;
    // The header's text is used as it stands, including "UNSIGNED-PAYLOAD"; verify() compares it
    // with the body beforehand. The body is hashed here only when the header is absent or empty.
    QByteArray payloadHash = header(request.headers, "x-amz-content-sha256");
    if (payloadHash.isEmpty())
        payloadHash = Crypto::sha256(request.body).toHex();
    // headerBlock already ends in a newline, so the one added after it produces the blank line the
    // format needs before the list of signed names.
    return request.method + '\n' + canonicalPath(request.path, style) + '\n' + canonicalQuery(request.query) +
           '\n' + headerBlock + '\n' + auth.signedHeaders + '\n' + payloadHash;
}

QByteArray stringToSign(const QByteArray& canonical, const Authorization& auth)
{
    const QString scope =
        auth.date + '/' + auth.region + '/' + auth.service + QStringLiteral("/aws4_request");
    return "AWS4-HMAC-SHA256\n" + auth.amzDate + '\n' + scope.toLatin1() + '\n' +
           Crypto::sha256(canonical).toHex();
}

QByteArray signature(const QByteArray& secretKey, const Authorization& auth, const QByteArray& toSign)
{
    // The derived key depends only on the secret and the scope: clients sign a day's requests
    // with the same one, so it is derived once. Few clients talk to a local cloud at a time.
    thread_local QHash<KeyScope, QByteArray> keys;
    const KeyScope scope{secretKey, auth.date, auth.region, auth.service};
    auto it = keys.constFind(scope);
    if (it == keys.cend()) {
        // Each HMAC result is the key of the next, so the order of date, region, service and the
        // closing constant is fixed.
        QByteArray k = Crypto::hmacSha256("AWS4" + secretKey, auth.date.toLatin1());
        k = Crypto::hmacSha256(k, auth.region.toLatin1());
        k = Crypto::hmacSha256(k, auth.service.toLatin1());
        k = Crypto::hmacSha256(k, "aws4_request");
        // Emptying the whole table at 64 entries bounds it without tracking age; a dropped key is
        // simply derived again. It has to happen before the insert, as clearing invalidates
        // iterators and the new one is used below.
        if (keys.size() >= 64)
            keys.clear();
        it = keys.insert(scope, k);
    }
    return Crypto::hmacSha256(*it, toSign).toHex();
}

// Expects auth as filled by a successful parse(). The checks on date, scope and header names come
// before the hashing work, and the first failure decides which Refusal the client sees.
bool verify(const Request& request, const Authorization& auth, const QByteArray& secretKey,
            const QString& region, const QString& service, PathStyle style, const QDateTime& now,
            int maxSkewSeconds, Refusal& refusal)
{
    const QDateTime at = signingTime(auth.amzDate);
    // The key is derived from the scope's date while the signed text carries amzDate, so the two
    // must name the same day.
    if (!at.isValid() || auth.amzDate.left(8) != auth.date.toLatin1()) {
        refusal = {QStringLiteral("IncompleteSignature"),
                   QStringLiteral("Date in Credential scope does not match YYYYMMDD from "
                                  "ISO-8601 version of date from HTTP")};
        return false;
    }
    // The limit holds in both directions and is inclusive: with 300, a request 300 seconds off
    // passes and one 301 seconds off is refused. A negative limit turns the check off.
    if (maxSkewSeconds >= 0 && std::abs(at.secsTo(now)) > maxSkewSeconds) {
        refusal = {QStringLiteral("RequestTimeTooSkewed"),
                   QStringLiteral("The difference between the request time and the current time "
                                  "is too large.")};
        return false;
    }
    if (auth.region != region || auth.service != service) {
        refusal = {QStringLiteral("SignatureDoesNotMatch"),
                   QStringLiteral("Credential should be scoped to a valid region and service ('%1', "
                                  "'%2').")
                       .arg(region, service)};
        return false;
    }
    const QList<QByteArray> names = auth.signedHeaders.split(';');
    QList<QByteArray> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // "host;x-amz-date" passes, while "x-amz-date;host" is refused for its order.
    if (!names.contains("host") || sorted != names) {
        refusal = {QStringLiteral("SignatureDoesNotMatch"),
                   QStringLiteral("The host header must be signed and SignedHeaders sorted.")};
        return false;
    }
    const QByteArray contentHash = header(request.headers, "x-amz-content-sha256");
    // "UNSIGNED-PAYLOAD" skips the body comparison, but the word itself still enters the canonical
    // request and so is covered by the signature. Other values must be the lowercase hex hash of
    // the body.
    if (!contentHash.isEmpty() && contentHash != "UNSIGNED-PAYLOAD" &&
        contentHash != Crypto::sha256(request.body).toHex()) {
        refusal = {QStringLiteral("XAmzContentSHA256Mismatch"),
                   QStringLiteral("The provided 'x-amz-content-sha256' header does not match what "
                                  "was computed.")};
        return false;
    }
    bool complete = false;
    const QByteArray canonical = canonicalRequest(request, auth, style, &complete);
    if (!complete) {
        refusal = {QStringLiteral("SignatureDoesNotMatch"),
                   QStringLiteral("A signed header is missing from the request.")};
        return false;
    }
    const QByteArray expected = signature(secretKey, auth, stringToSign(canonical, auth));
    if (!Crypto::equalConstantTime(expected, auth.signature)) {
        refusal = {QStringLiteral("SignatureDoesNotMatch"),
                   QStringLiteral("The request signature we calculated does not match the "
                                  "signature you provided. Check your key and signing method.")};
        return false;
    }
    return true;
}

} // namespace LocalCloud::SigV4
