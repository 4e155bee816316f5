#pragma once
// Inside the kit: one call of a JSON 1.1 service.
#include "CloudErrors.h"
#include "Credentials.h"
#include "HttpClient.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QUrl>
#include <memory>

namespace Velmora::CloudKit::Detail {

struct JsonReply {
    int StatusCode = 0;
    QString RequestId;
    QJsonObject Body;
};

struct JsonCall {
    QUrl Endpoint;
    QString Target; // "AWSCognitoIdentityProviderService.SignUp"
    QJsonObject Body;
    std::shared_ptr<AWSCredentials> Credentials; // null or anonymous: unsigned
    QString Region;
    QString SigningService; // "cognito-idp"
};

// POSTs the call; a 2xx reply gives its JSON object, any other status fails with
// ServiceError (ErrorFromReply), no reply with HttpRequestError, an unreadable 2xx body with
// MalformedReplyError.
QCoro::Task<JsonReply> CallJsonService(JsonCall call);

// The service error of a refused JSON 1.1 reply: the code from the body's "__type" (after any
// '#'), else from the x-amzn-ErrorType header (before any ':'); the message from "message" or
// "Message".
ServiceError ErrorFromReply(const HttpResponse& reply);

} // namespace Velmora::CloudKit::Detail
