/*
 * Splits a compact token at its dots, decodes the parts and lists the payload's members as claims,
 * without checking any signature. The payload is parsed twice: QJsonDocument proves it valid, then
 * MemberScanner walks the same bytes to keep what a QJsonObject loses, namely member order,
 * duplicates and the written form of numbers. Each failure goes through fail() as
 * std::invalid_argument, which CanReadToken turns into false.
 */
#include "Jwt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <stdexcept>

namespace Velmora::CloudKit {
namespace {

[[noreturn]] void fail(const char* why)
{
    throw std::invalid_argument(std::string("not a compact JSON web token: ") + why);
}

// An empty part passes, so ReadToken tests for emptiness separately. Padding with '=' is refused.
bool isBase64UrlText(const QString& part)
{
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
              u == '_'))
            return false;
    }
    return true;
}

// The text must have passed isBase64UrlText: toLatin1 loses nothing then, as only ASCII is left.
QByteArray decodePart(const QString& part)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        part.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        fail("a part is not base64url");
    return *decoded;
}

QJsonObject objectOf(const QByteArray& json, const char* what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(what);
    return doc.object();
}

// The one JSON value of `raw` (a value's text cut from the payload).
QJsonValue valueOf(const QByteArray& raw)
{
    // The brackets make a bare value a whole document: 7 is parsed as [7] and taken out again.
    return QJsonDocument::fromJson("[" + raw + "]").array().at(0);
}

QString claimText(const QJsonValue& v, const QByteArray& raw)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        // The raw text keeps digits a double would round away, as in 12345678901234567890.
        // Trimming is needed because skipValue runs up to the next comma or bracket, blanks
        // included.
        return QString::fromUtf8(raw.trimmed());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Splits the members of a JSON object (already known to be valid) into key and raw value text,
// in their written order, duplicates included.
class MemberScanner {
public:
    // Holds a reference, so the text must outlive the scanner; the list from members() owns its
    // copies.
    explicit MemberScanner(const QByteArray& text) : s_(text) {}

    // Moves i_ forward and never resets it, so a scanner gives its members once. {"a":1,"a":[2,3]}
    // gives a with 1, then a with [2,3].
    QList<QPair<QString, QByteArray>> members()
    {
        QList<QPair<QString, QByteArray>> out;
        skipSpace();
        if (peek() != '{')
            return out;
        ++i_;
        skipSpace();
        if (peek() == '}')
            return out;
        while (i_ < s_.size()) {
            skipSpace();
            const qsizetype keyStart = i_;
            skipString();
            const QString key = valueOf(s_.mid(keyStart, i_ - keyStart)).toString();
            skipSpace();
            ++i_; // ':'
            skipSpace();
            const qsizetype valueStart = i_;
            skipValue();
            out.append({key, s_.mid(valueStart, i_ - valueStart)});
            skipSpace();
            if (peek() != ',')
                break;
            ++i_;
        }
        return out;
    }

private:
    char peek() const { return i_ < s_.size() ? s_.at(i_) : '\0'; }
    void skipSpace()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    void skipString()
    {
        ++i_; // opening quote
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        while (i_ < s_.size() && s_[i_] != '"')
            i_ += s_[i_] == '\\' ? 2 : 1;
        ++i_;
    }
    // Stops just after a string, object or array, or at the comma or closing bracket that ends a
    // number or word. Depth counts open brackets, so the comma in [1,2] does not end the value;
    // strings are skipped whole, so brackets inside them do not count.
    void skipValue()
    {
        int depth = 0;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '"') {
                skipString();
                if (depth == 0)
                    return;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (depth == 0)
                    return;
                --depth;
            } else if (c == ',' && depth == 0)
                return;
            ++i_;
            if (depth == 0 && (c == '}' || c == ']'))
                return;
        }
    }

    const QByteArray& s_;
    qsizetype i_ = 0;
};

// Takes whole numbers and strings of digits: 1.7e9 and "1700000000" both give 1700000000, while
// 1.5 gives none. The limit lies below 2^53, where a double still holds every integer exactly.
std::optional<qint64> integerOf(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> JsonWebToken::Exp() const
{
    return exp_;
}

QString JsonWebToken::ClaimValue(const QString& type) const
{
    // The loop does not stop at a match, so a repeated member gives its last value and an array
    // its last element.
    QString value;
    for (const Claim& c : claims_)
        if (c.Type == type)
            value = c.Value;
    return value;
}

JsonWebToken JwtReader::ReadToken(const QString& token) const
{
    if (token.isEmpty())
        fail("empty");
    // Empty parts are kept: "a.b." has three parts, the last one empty.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3 && parts.size() != 5)
        fail("neither three nor five parts");
    for (const QString& p : parts)
        if (!isBase64UrlText(p))
            fail("a part is not base64url");
    // Signed: header and payload are needed, the signature may be empty (unsecured). Encrypted:
    // only the encrypted key may be empty.
    for (int i = 0; i < parts.size(); ++i) {
        const bool mayBeEmpty = parts.size() == 3 ? i == 2 : i == 1;
        if (parts[i].isEmpty() && !mayBeEmpty)
            fail("an empty part");
    }
    JsonWebToken t;
    t.raw_ = token;
    t.header_ = objectOf(decodePart(parts[0]), "the header is not a JSON object");
    // The payload of an encrypted token stays unread, so Claims() is empty and Exp() gives none.
    if (parts.size() == 5) {
        t.encrypted_ = true;
        return t;
    }
    const QByteArray payload = decodePart(parts[1]);
    // Called only for its failure: MemberScanner relies on valid JSON and reports no errors
    // itself.
    objectOf(payload, "the payload is not a JSON object");
    for (const auto& [key, raw] : MemberScanner(payload).members()) {
        const QJsonValue v = valueOf(raw);
        // With a repeated exp the last one decides, even when it is not an integer and resets the
        // value to none.
        if (key == QStringLiteral("exp"))
            t.exp_ = integerOf(v);
        if (v.isArray()) {
            for (const QJsonValue& e : v.toArray()) {
                // An element has no source text of its own, so it is written out in a one-element
                // array and the brackets are cut off: [5] gives 5. An empty array adds no claim.
                QByteArray elementRaw = QJsonDocument(QJsonArray{e}).toJson(QJsonDocument::Compact);
                elementRaw = elementRaw.mid(1, elementRaw.size() - 2);
                t.claims_.append({key, claimText(e, elementRaw)});
            }
        } else if (!v.isNull()) {
            t.claims_.append({key, claimText(v, raw)});
        }
    }
    return t;
}

bool JwtReader::CanReadToken(const QString& token) const
{
    // Does the full parse and drops the result, so true means ReadToken accepts the same text.
    try {
        ReadToken(token);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

} // namespace Velmora::CloudKit
