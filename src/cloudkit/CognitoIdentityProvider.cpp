#include "CognitoIdentityProvider.h"
#include "NotBuiltYet.h"
namespace Velmora::CloudKit {
struct AmazonCognitoIdentityProviderClient::State {
    QString region;
    QUrl endpoint;
};
AmazonCognitoIdentityProviderClient::AmazonCognitoIdentityProviderClient(QString r)
    : state_(std::make_shared<State>(State{r, {}}))
{}
AmazonCognitoIdentityProviderClient::AmazonCognitoIdentityProviderClient(std::shared_ptr<AWSCredentials>,
                                                                         QString r)
    : state_(std::make_shared<State>(State{r, {}}))
{}
AmazonCognitoIdentityProviderClient::~AmazonCognitoIdentityProviderClient() = default;
const QString& AmazonCognitoIdentityProviderClient::Region() const
{
    return state_->region;
}
const QUrl& AmazonCognitoIdentityProviderClient::Endpoint() const
{
    return state_->endpoint;
}
QCoro::Task<SignUpResponse> AmazonCognitoIdentityProviderClient::SignUpAsync(SignUpRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ConfirmSignUpResponse>
AmazonCognitoIdentityProviderClient::ConfirmSignUpAsync(ConfirmSignUpRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ResendConfirmationCodeResponse>
AmazonCognitoIdentityProviderClient::ResendConfirmationCodeAsync(ResendConfirmationCodeRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ForgotPasswordResponse>
AmazonCognitoIdentityProviderClient::ForgotPasswordAsync(ForgotPasswordRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ConfirmForgotPasswordResponse>
AmazonCognitoIdentityProviderClient::ConfirmForgotPasswordAsync(ConfirmForgotPasswordRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ChangePasswordResponse>
AmazonCognitoIdentityProviderClient::ChangePasswordAsync(ChangePasswordRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<DeleteUserResponse> AmazonCognitoIdentityProviderClient::DeleteUserAsync(DeleteUserRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<GetUserResponse> AmazonCognitoIdentityProviderClient::GetUserAsync(GetUserRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<UpdateUserAttributesResponse>
AmazonCognitoIdentityProviderClient::UpdateUserAttributesAsync(UpdateUserAttributesRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<ListUsersResponse> AmazonCognitoIdentityProviderClient::ListUsersAsync(ListUsersRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<InitiateAuthResponse> AmazonCognitoIdentityProviderClient::InitiateAuthAsync(InitiateAuthRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QCoro::Task<RespondToAuthChallengeResponse>
AmazonCognitoIdentityProviderClient::RespondToAuthChallengeAsync(RespondToAuthChallengeRequest)
{
    VELMORA_NOT_BUILT_YET;
}
QString AmazonCognitoIdentityProviderClient::FilterEquals(const QString&, const QString&)
{
    VELMORA_NOT_BUILT_YET;
}
} // namespace Velmora::CloudKit
