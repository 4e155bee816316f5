/*
 * Builds the what() text of the error types from their structured fields, which stay readable
 * separately.
 */
#include "CloudErrors.h"

namespace Velmora::CloudKit {

CloudError::CloudError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {
// "NoSuchKey" with "gone" and 404 gives "NoSuchKey: gone (HTTP 404)"; with both texts empty,
// status 500 gives "service error (HTTP 500)".
QString serviceText(const QString& code, const QString& message, int status)
{
    QString text = code.isEmpty() ? QStringLiteral("service error") : code;
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    return text + QStringLiteral(" (HTTP %1)").arg(status);
}
} // namespace

// The base is initialised before the members, so serviceText reads both strings before they are
// moved from.
ServiceError::ServiceError(QString errorCode, QString message, int statusCode, QString requestId)
    : CloudError(serviceText(errorCode, message, statusCode)), errorCode_(std::move(errorCode)),
      message_(std::move(message)), statusCode_(statusCode), requestId_(std::move(requestId))
{}

HttpRequestError::HttpRequestError(QNetworkReply::NetworkError error, const QString& message, bool timedOut)
    : CloudError(message), error_(error), timedOut_(timedOut)
{}

UnsupportedChallengeError::UnsupportedChallengeError(QString challengeName)
    : CloudError(
          QStringLiteral("sign-in answered with the challenge %1 instead of tokens").arg(challengeName)),
      challengeName_(std::move(challengeName))
{}

} // namespace Velmora::CloudKit
