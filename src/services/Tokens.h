#pragma once
#include "cloudkit/Jwt.h"
#include "records/Json.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace Velmora::CS {

// The three tokens of a sign-in. Each token setter stores the text and decodes it (no
// validation of signature, issuer or lifetime); an empty text or one that is not a compact token
// fails with std::invalid_argument, and the previous token stays. As JSON (the token
// endpoint's answer) the keys are "id_token", "access_token", "refresh_token", "expires_in" and
// "token_type"; reading a token key runs its setter.
class Tokens {
public:
    const QString& id_token() const { return _id_token; }
    void set_id_token(const QString& value);
    const QString& access_token() const { return _access_token; }
    void set_access_token(const QString& value);
    const QString& refresh_token() const { return _refresh_token; }
    void set_refresh_token(const QString& value);

    // The id token as the value of an "Authorization" header, made when the token is set; null
    // when the text cannot be a header value (a control character, or one beyond Latin-1).
    const QByteArray& IdTokenHeader() const { return idTokenHeader_; }

    // The decoded tokens; none until their setter has run.
    const std::optional<CloudKit::JsonWebToken>& IdToken() const { return idToken_; }
    const std::optional<CloudKit::JsonWebToken>& AccessToken() const { return accessToken_; }
    const std::optional<CloudKit::JsonWebToken>& RefreshToken() const { return refreshToken_; }

    // As the token endpoint reports them; kept, never used.
    qint32 expires_in = 0;
    QString token_type;

    // Renews the tokens first (AWSHelper::RefreshTokens) when the id or the access token expires
    // strictly before now + 120 seconds, then takes the renewed texts. A token without "exp"
    // never renews. Fails with the renewal's error. Call it on an object you hold a reference
    // to: it is used after the renewal.
    QCoro::Task<> UpdateToken();
    static constexpr qint64 RenewalMarginSeconds = 120;

    // Fills the e-mail address from the id token's "email" claims (the last one wins).
    void ParseClaims();
    // The e-mail address of the id token; parses the claims while it is still empty.
    QString EmailAddress();

    // Now (the kit's clock) as whole seconds since 1970-01-01 UTC, the fraction dropped.
    static qint32 GetCurrentUnixTime();

    static constexpr auto Members()
    {
        using Self = Tokens;
        using namespace ViewModel::Json;
        return std::tuple{Property("id_token", &Self::id_token, &Self::set_id_token),
                          Property("access_token", &Self::access_token, &Self::set_access_token),
                          Property("refresh_token", &Self::refresh_token, &Self::set_refresh_token),
                          Field("expires_in", &Self::expires_in), Field("token_type", &Self::token_type)};
    }

private:
    // True when the token's "exp" claim lies strictly before now + the renewal margin.
    static bool ExpiresSoon(const std::optional<CloudKit::JsonWebToken>& token);

    QString _id_token;
    QByteArray idTokenHeader_{""}; // before any id token: an empty value, as the empty text gives
    QString _access_token;
    QString _refresh_token;
    std::optional<CloudKit::JsonWebToken> idToken_;
    std::optional<CloudKit::JsonWebToken> accessToken_;
    std::optional<CloudKit::JsonWebToken> refreshToken_;
    QString emailAddress;
};

} // namespace Velmora::CS
