#pragma once
#include "SigV4.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <memory>

namespace Velmora::CloudKit {

// Credentials a service client signs with.
class AWSCredentials {
public:
    virtual ~AWSCredentials() = default;
    // Anonymous credentials: requests go out unsigned.
    virtual bool IsAnonymous() const { return false; }
    virtual QCoro::Task<ImmutableCredentials> GetCredentialsAsync() = 0;
};

class AnonymousAWSCredentials : public AWSCredentials {
public:
    bool IsAnonymous() const override { return true; }
    QCoro::Task<ImmutableCredentials> GetCredentialsAsync() override; // fails: nothing to sign with
};

// Identity-pool credentials: an identity id from GetId and temporary credentials from
// GetCredentialsForIdentity, with the registered logins (provider name -> token); with no
// login they are the credentials of a guest identity. Requests go to IDENTITYPOOL_ENDPOINT.
// The credentials are kept and renewed before they expire (by the kit's Clock).
class CognitoAWSCredentials : public AWSCredentials {
public:
    CognitoAWSCredentials(QString identityPoolId, QString region);
    ~CognitoAWSCredentials() override;

    const QString& IdentityPoolId() const;
    const QString& Region() const;

    // Adds the login, or replaces the token of a provider already registered. A new provider
    // drops the kept identity id and credentials (the identity changes from guest to user).
    void AddLogin(const QString& providerName, const QString& token);
    void RemoveLogin(const QString& providerName);
    int LoginsCount() const;
    QMap<QString, QString> Logins() const;

    // The identity id, asked for once and then kept.
    QCoro::Task<QString> GetIdentityIdAsync();
    QCoro::Task<ImmutableCredentials> GetCredentialsAsync() override;
    // Drops the kept credentials (the identity id stays).
    void ClearCredentials();
    // Drops the identity id and the credentials.
    void ClearIdentityCache();

    // How long before their expiry kept credentials are renewed.
    static constexpr qint64 RenewBeforeExpirySeconds = 5 * 60;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace Velmora::CloudKit
