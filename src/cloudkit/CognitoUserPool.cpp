#include "CognitoUserPool.h"
#include "NotBuiltYet.h"

namespace Velmora::CloudKit {
CognitoUserPool::CognitoUserPool(QString p, QString c,
                                 std::shared_ptr<AmazonCognitoIdentityProviderClient> pr, QString s)
    : poolID_(std::move(p)), clientID_(std::move(c)), provider_(std::move(pr)), clientSecret_(std::move(s))
{}
CognitoUser CognitoUserPool::GetUser(const QString& u) const
{
    return CognitoUser(u, clientID_, *this, provider_, clientSecret_);
}
struct CognitoUser::State {
    QString id;
};
CognitoUser::CognitoUser(QString u, QString, CognitoUserPool,
                         std::shared_ptr<AmazonCognitoIdentityProviderClient>, QString)
    : state_(std::make_shared<State>(State{u}))
{}
const QString& CognitoUser::UserID() const
{
    return state_->id;
}
const QString& CognitoUser::Username() const
{
    VELMORA_NOT_BUILT_YET;
}
const QString& CognitoUser::ClientID() const
{
    VELMORA_NOT_BUILT_YET;
}
const CognitoUserPool& CognitoUser::UserPool() const
{
    VELMORA_NOT_BUILT_YET;
}
std::optional<CognitoUserSession> CognitoUser::SessionTokens() const
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<AuthFlowResponse> CognitoUser::StartWithSrpAuthAsync(InitiateSrpAuthRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> CognitoUser::ResendConfirmationCodeAsync()
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> CognitoUser::ConfirmSignUpAsync(QString, bool)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> CognitoUser::ForgotPasswordAsync()
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> CognitoUser::ConfirmForgotPasswordAsync(QString, QString)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> CognitoUser::ChangePasswordAsync(QString, QString)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<GetUserResponse> CognitoUser::GetUserDetailsAsync()
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<> CognitoUser::UpdateAttributesAsync(QMap<QString, QString>)
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
