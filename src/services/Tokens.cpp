#include "Tokens.h"
#include "AWSHelper.h"

#include "kit/Timing.h"

#include <stdexcept>

namespace Velmora::CS {

namespace {

// One reader for every token set.
const CloudKit::JwtReader& handler()
{
    static const CloudKit::JwtReader reader;
    return reader;
}

// The message never carries the text: it may be a token.
CloudKit::JsonWebToken decode(const QString& value, const char* name)
{
    if (value.isEmpty())
        throw std::invalid_argument(std::string(name) + ": empty, not a token");
    try {
        return handler().ReadToken(value);
    } catch (const std::exception&) {
        throw std::invalid_argument(std::string(name) + ": not a compact token");
    }
}

// The bytes of a header value; null when the text cannot be one (a line break would start a
// header of its own).
QByteArray headerValue(const QString& value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() > 0xff)
            return {};
    return value.toLatin1();
}

} // namespace

void Tokens::set_id_token(const QString& value)
{
    idToken_ = decode(value, "id_token");
    _id_token = value;
    idTokenHeader_ = headerValue(value); // every REST request sends it
}

void Tokens::set_access_token(const QString& value)
{
    accessToken_ = decode(value, "access_token");
    _access_token = value;
}

void Tokens::set_refresh_token(const QString& value)
{
    refreshToken_ = decode(value, "refresh_token");
    _refresh_token = value;
}

qint32 Tokens::GetCurrentUnixTime()
{
    // Division truncates toward zero, as the whole-seconds reading does.
    return static_cast<qint32>(Kit::Clock::UtcNow().toMSecsSinceEpoch() / 1000);
}

bool Tokens::ExpiresSoon(const std::optional<CloudKit::JsonWebToken>& token)
{
    const std::optional<qint64> exp = token ? token->Exp() : std::nullopt;
    return exp && *exp < qint64(GetCurrentUnixTime()) + RenewalMarginSeconds;
}

QCoro::Task<> Tokens::UpdateToken()
{
    if (!ExpiresSoon(idToken_) && !ExpiresSoon(accessToken_))
        co_return;
    const std::shared_ptr<Tokens> renewed = co_await AWSHelper::RefreshTokens();
    set_id_token(renewed->id_token());
    set_access_token(renewed->access_token());
    set_refresh_token(renewed->refresh_token());
}

void Tokens::ParseClaims()
{
    if (!idToken_)
        return;
    for (const CloudKit::Claim& claim : idToken_->Claims())
        if (claim.Type == QLatin1String("email"))
            emailAddress = claim.Value;
}

QString Tokens::EmailAddress()
{
    if (emailAddress.isEmpty())
        ParseClaims();
    return emailAddress;
}

} // namespace Velmora::CS
