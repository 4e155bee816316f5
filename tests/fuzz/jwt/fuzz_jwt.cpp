// Outside text into the token reader, two ways: as a whole token (it reads or fails with
// std::invalid_argument, nothing else), and as a payload wrapped into a token, where Qt's own
// JSON parser is the oracle: an object reads, with every string member among the claims;
// anything else fails.
#include "cloudkit/Jwt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using namespace Velmora::CloudKit;

namespace {
QString part(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const JwtReader reader;
    try {
        const JsonWebToken t = reader.ReadToken(QString::fromUtf8(bytes));
        (void)t.Exp();
    } catch (const std::invalid_argument&) {
    }

    const QString wrapped = part("{\"alg\":\"none\"}") + u'.' + part(bytes) + u'.';
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const bool isObject = error.error == QJsonParseError::NoError && doc.isObject();
    try {
        const JsonWebToken t = reader.ReadToken(wrapped);
        if (!isObject)
            std::abort();
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isString())
                continue;
            bool found = false;
            for (const Claim& c : t.Claims())
                found = found || (c.Type == it.key() && c.Value == it.value().toString());
            if (!found)
                std::abort();
        }
    } catch (const std::invalid_argument&) {
        if (isObject && !bytes.isEmpty())
            std::abort();
    }
    return 0;
}
