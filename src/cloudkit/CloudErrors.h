#pragma once
#include <QNetworkReply>
#include <QString>
#include <stdexcept>

namespace Velmora::CloudKit {

// Every failure the kit raises derives from CloudError; callers that need to know more catch
// the two kinds below (a service said no; no reply came at all).
class CloudError : public std::runtime_error {
public:
    explicit CloudError(const QString& message);
};

// A refusal by a service: the service's error-code name ("UserNotConfirmedException",
// "NoSuchKey"), its message and the HTTP status. Pages compare ErrorCode() by name.
class ServiceError : public CloudError {
public:
    ServiceError(QString errorCode, QString message, int statusCode, QString requestId = {});
    const QString& ErrorCode() const { return errorCode_; }
    const QString& Message() const { return message_; }
    int StatusCode() const { return statusCode_; }
    const QString& RequestId() const { return requestId_; }

private:
    QString errorCode_;
    QString message_;
    int statusCode_;
    QString requestId_;
};

// No HTTP reply (no network, refused connection, TLS failure, the time limit, a transfer
// broken off before its end).
class HttpRequestError : public CloudError {
public:
    HttpRequestError(QNetworkReply::NetworkError error, const QString& message, bool timedOut = false);
    QNetworkReply::NetworkError Error() const { return error_; }
    bool TimedOut() const { return timedOut_; }

private:
    QNetworkReply::NetworkError error_;
    bool timedOut_;
};

// A reply that came with a success status but cannot be read as the service's answer.
class MalformedReplyError : public CloudError {
public:
    using CloudError::CloudError;
};

// Sign-in answered with a challenge the kit does not complete (new password, MFA, ...) in place
// of tokens.
class UnsupportedChallengeError : public CloudError {
public:
    explicit UnsupportedChallengeError(QString challengeName);
    const QString& ChallengeName() const { return challengeName_; }

private:
    QString challengeName_;
};

} // namespace Velmora::CloudKit
