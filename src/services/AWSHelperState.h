#pragma once
// Inside the services: the static state of AWSHelper, set up at its first use.
#include "AWSHelper.h"

namespace Velmora::CS::Detail {

struct AWSHelperState {
    bool configured = false;
    QString POOL_ID;
    QString CLIENTAPP_ID;
    QString CLIENTAPP_SECLET;
    QString FED_POOL_ID;
    QString ZEFRAHOST;
    QString URI_COGNITO_SNS_LOGIN;
    QString URI_COGNITO_SNS_TOKEN;
    QString URI_COGNITO_SNS_REDIRECT;
    QString REGION;
    QString USERPOOL_ISSUER_HOST;
    QString CONNECTIVITY_TEST_URL;
    std::unique_ptr<CloudKit::HttpClient> client;
    std::unique_ptr<CloudKit::HttpClient> probeClient;
    AWSHelper::Sender sender;

    std::shared_ptr<Tokens> tokens;
    std::shared_ptr<CloudKit::CognitoAWSCredentials> credentials;
    std::shared_ptr<CloudKit::AmazonSimpleNotificationServiceClient> snsClient;
    std::shared_ptr<CloudKit::AmazonS3Client> s3client;
    std::shared_ptr<CloudKit::AmazonCognitoIdentityProviderClient> cognitoIdentityProviderClient;
    std::shared_ptr<CloudKit::CognitoUserPool> cognitoUserPool;
    QString token;
};

// The state, set up first when this is its first use.
AWSHelperState& State();

} // namespace Velmora::CS::Detail
