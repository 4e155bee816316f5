#pragma once
// The fixture of the AWSHelper unit tests: an application with an in-memory credential store,
// AWSHelper set up afresh over a recording network, and a clock the test holds still.
#include "Await.h"
#include "RecordingNetwork.h"

#include "kit/Application.h"
#include "kit/Config.h"
#include "kit/CredentialStore.h"
#include "kit/PropertyStore.h"
#include "kit/Timing.h"
#include "services/AWSHelper.h"
#include "services/Uty.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

namespace Velmora::Testing {

inline constexpr qint64 kNow = 1767225600; // 2026-01-01T00:00:00Z

struct ServicesFixture {
    // `stored` goes into the protected store before AWSHelper is first used.
    explicit ServicesFixture(const QMap<QString, QString>& stored = {})
    {
        Kit::Clock::Set([] { return QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC); });
        app.SetStores(std::make_unique<Kit::PropertyStore>(dir.filePath(QStringLiteral("settings.conf"))),
                      &secrets);
        QCoro::waitFor(app.Load());
        for (auto it = stored.begin(); it != stored.end(); ++it)
            app.Protected().Set(it.key(), it.value());
        CS::AWSHelper::ResetForTests();
        network = std::make_unique<RecordingNetwork>(); // the first use: LoadTokens runs here
    }
    ~ServicesFixture()
    {
        network.reset();
        CS::AWSHelper::ResetForTests();
        Kit::Clock::Set(nullptr);
    }

    // A token set valid for an hour unless told otherwise, made the current sign-in.
    std::shared_ptr<CS::Tokens> SignIn(std::optional<qint64> idExp = kNow + 3600,
                                       std::optional<qint64> accessExp = kNow + 3600)
    {
        auto tokens = std::make_shared<CS::Tokens>();
        tokens->set_id_token(Token("id", idExp));
        tokens->set_access_token(Token("access", accessExp));
        tokens->set_refresh_token(Token("refresh", std::nullopt));
        CS::AWSHelper::SetTokens(tokens);
        return tokens;
    }

    static QString Token(const QString& use, std::optional<qint64> exp, const QString& email = {})
    {
        QJsonObject claims{{QStringLiteral("token_use"), use}, {QStringLiteral("jti"), ++serial}};
        if (exp)
            claims.insert(QStringLiteral("exp"), double(*exp));
        if (!email.isEmpty())
            claims.insert(QStringLiteral("email"), email);
        return MakeToken(claims);
    }

    // The token endpoint's answer to a refresh: new id and access tokens.
    CannedReply RenewedTokens(qint64 exp = kNow + 3600, const QString& refresh = {})
    {
        QJsonObject answer{{QStringLiteral("id_token"), Token("id", exp)},
                           {QStringLiteral("access_token"), Token("access", exp)},
                           {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                           {QStringLiteral("expires_in"), 3600}};
        if (!refresh.isEmpty())
            answer.insert(QStringLiteral("refresh_token"), refresh);
        return CannedReply::Json(answer);
    }

    QTemporaryDir dir;
    Kit::MemoryCredentialStore secrets;
    Kit::Application app;
    std::unique_ptr<RecordingNetwork> network;
    static inline int serial = 0;
};

} // namespace Velmora::Testing
