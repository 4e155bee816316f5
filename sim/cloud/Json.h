/*
 * Turns a request body into a QJsonObject and reads its members as optionals, so a handler can do
 * its reads first and test the outcome once. The reads share one error text that only the first
 * failure fills; ok() means nothing has failed so far. An empty optional can mean absent or
 * refused, so ok() must be checked before a required value is dereferenced.
 */
#pragma once
// Strict reading of JSON request bodies: each getter notes the first member of a wrong type.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace LocalCloud {

class Fields {
public:
    explicit Fields(const QJsonObject& o) : o_(o) {}

    // Parses an object body; false (and an error text) for anything else.
    static bool parse(const QByteArray& body, QJsonObject& out, QString& error)
    {
        QJsonParseError pe;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
        if (pe.error != QJsonParseError::NoError) {
            error = QStringLiteral("malformed JSON: ") + pe.errorString();
            return false;
        }
        if (!doc.isObject()) {
            error = QStringLiteral("the body must be a JSON object");
            return false;
        }
        out = doc.object();
        return true;
    }

    // An explicit null counts as absent, so require() refuses a null member just as it refuses a
    // missing one.
    bool has(const QString& key) const { return o_.contains(key) && !o_.value(key).isNull(); }

    std::optional<QString> text(const QString& key)
    {
        const QJsonValue v = o_.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            wrong(key, QStringLiteral("text"));
            return std::nullopt;
        }
        return v.toString();
    }
    // JSON numbers arrive as doubles, so a whole number is recognised by a round trip through
    // qint64: 5.0 gives 5, while 5.5 is cut to 5, differs from 5.5 and is refused. The default
    // bounds keep the result within 32 bits.
    std::optional<qint64> integer(const QString& key, qint64 min = INT32_MIN, qint64 max = INT32_MAX)
    {
        const QJsonValue v = o_.value(key);
        // Unlike in text(), a null is not taken as absent here: it is no double, so it ends in the
        // type error below.
        if (v.isUndefined())
            return std::nullopt;
        const double d = v.toDouble();
        // The range first: converting a double outside it to an integer is undefined.
        if (!v.isDouble() || !(d >= double(min) && d <= double(max)) || d != double(qint64(d))) {
            wrong(key, QStringLiteral("integer"));
            return std::nullopt;
        }
        return qint64(d);
    }
    std::optional<bool> boolean(const QString& key)
    {
        const QJsonValue v = o_.value(key);
        if (v.isUndefined())
            return std::nullopt;
        if (!v.isBool()) {
            wrong(key, QStringLiteral("bool"));
            return std::nullopt;
        }
        return v.toBool();
    }
    std::optional<QJsonArray> array(const QString& key)
    {
        const QJsonValue v = o_.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isArray()) {
            wrong(key, QStringLiteral("list"));
            return std::nullopt;
        }
        return v.toArray();
    }
    std::optional<QJsonObject> object(const QString& key)
    {
        const QJsonValue v = o_.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject()) {
            wrong(key, QStringLiteral("object"));
            return std::nullopt;
        }
        return v.toObject();
    }
    // Notes a required member that is missing.
    void require(const QString& key)
    {
        // Looks at presence only, so pair it with the getter that checks the type. Once both pass,
        // the optional holds a value and can be dereferenced.
        if (error_.isEmpty() && !has(key))
            error_ = QStringLiteral("missing member '%1'").arg(key);
    }
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

private:
    void wrong(const QString& key, const QString& type)
    {
        if (error_.isEmpty())
            error_ = QStringLiteral("member '%1' must be of type %2").arg(key, type);
    }
    QJsonObject o_;
    QString error_;
};

} // namespace LocalCloud
