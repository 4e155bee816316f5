#include "Credentials.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
struct CognitoAWSCredentials::State {
    QString pool, region;
};
QCoro::Task<ImmutableCredentials> AnonymousAWSCredentials::GetCredentialsAsync()
{
    VELMORA_NOT_BUILT_YET;
}
CognitoAWSCredentials::CognitoAWSCredentials(QString p, QString r)
    : state_(std::make_shared<State>(State{p, r}))
{}
CognitoAWSCredentials::~CognitoAWSCredentials() = default;
const QString& CognitoAWSCredentials::IdentityPoolId() const
{
    return state_->pool;
}
const QString& CognitoAWSCredentials::Region() const
{
    return state_->region;
}
void CognitoAWSCredentials::AddLogin(const QString&, const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
void CognitoAWSCredentials::RemoveLogin(const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
int CognitoAWSCredentials::LoginsCount() const
{
    VELMORA_NOT_BUILT_YET;
}
QMap<QString, QString> CognitoAWSCredentials::Logins() const
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<QString> CognitoAWSCredentials::GetIdentityIdAsync()
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ImmutableCredentials> CognitoAWSCredentials::GetCredentialsAsync()
{
    VELMORA_NOT_BUILT_YET;
}
void CognitoAWSCredentials::ClearCredentials()
{
    VELMORA_NOT_BUILT_YET;
}
void CognitoAWSCredentials::ClearIdentityCache()
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
