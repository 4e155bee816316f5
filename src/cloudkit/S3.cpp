/*
 * Checks for buckets and downloads objects over HTTP, signing requests unless the credentials are
 * anonymous. The public methods only start coroutines, which build a path-style URL, pass it to
 * send() and judge the status themselves; errorOf() turns a refusal into the exception they log
 * and throw. Each coroutine holds its own pointer to the client's State, so a request under way
 * keeps the credentials and configuration alive even after the client is destroyed.
 */
#include "S3.h"

#include "CloudErrors.h"
#include "HttpClient.h"
#include "SigV4.h"
#include "kit/Config.h"
#include "kit/DebugLog.h"
#include "kit/Files.h"

#include <QXmlStreamReader>

namespace Velmora::CloudKit {

struct AmazonS3Client::State {
    std::shared_ptr<AWSCredentials> credentials;
    AmazonS3Config config;
};

namespace {

using StatePtr = std::shared_ptr<AmazonS3Client::State>;

// A null key addresses the bucket itself; an empty but non-null key still adds a slash. With the
// service path "/base/", bucket "b" and key "x y/z" the path is "/base/b/x%20y/z": slashes in the
// key stay separators, one in the bucket name would become %2F.
QUrl objectUrl(const AmazonS3Config& config, const QString& bucket, const QString& key)
{
    QUrl url(config.ServiceURL);
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    while (path.endsWith('/'))
        path.chop(1);
    path += '/' + SigV4Signer::UriEncode(bucket.toUtf8(), false);
    if (!key.isNull())
        path += '/' + SigV4Signer::UriEncode(key.toUtf8(), true);
    // The path is already percent-encoded; TolerantMode keeps those sequences, where DecodedMode
    // would encode each '%' again.
    url.setPath(QString::fromLatin1(path), QUrl::TolerantMode);
    return url;
}

// The storage service's XML error (<Error><Code>..</Code><Message>..</Message>); a reply
// without one (HEAD) is named after its status.
ServiceError errorOf(const HttpResponse& reply)
{
    QString code, message, requestId;
    QXmlStreamReader xml(reply.Body);
    // The reader is also at its end after a parse error, so an empty body or one that is not XML
    // leaves the loop and the status names the error.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("Code"))
            code = xml.readElementText();
        else if (name == QLatin1String("Message"))
            message = xml.readElementText();
        else if (name == QLatin1String("RequestId"))
            requestId = xml.readElementText();
    }
    if (code.isEmpty()) {
        switch (reply.StatusCode) {
        case 400:
            code = QStringLiteral("BadRequest");
            break;
        case 403:
            code = QStringLiteral("Forbidden");
            break;
        case 404:
            code = QStringLiteral("NotFound");
            break;
        default:
            // Blanks go, so that the phrase reads like a code: "Service Unavailable" becomes
            // "ServiceUnavailable".
            code = QString::fromUtf8(reply.ReasonPhrase).remove(QLatin1Char(' '));
        }
    }
    if (requestId.isEmpty())
        requestId = QString::fromUtf8(reply.Header("x-amz-request-id"));
    return ServiceError(code, message, reply.StatusCode, requestId);
}

// Returns the reply whatever its status; the callers decide what is an error. The parameters are
// taken by value because the coroutine may still use them after the caller's own variables are
// gone.
QCoro::Task<HttpResponse> send(StatePtr s, const char* method, QUrl url)
{
    HttpRequest request;
    request.Method = method;
    request.Url = url;
    if (s->credentials && !s->credentials->IsAnonymous()) {
        // Asked for on each request, not kept here, so the signature uses what the provider gives
        // at that moment.
        const ImmutableCredentials c = co_await s->credentials->GetCredentialsAsync();
        SigV4Signer::Sign(request, c, s->config.RegionEndpoint, QStringLiteral("s3"));
    }
    const HttpResponse reply = co_await HttpClient::Shared().SendAsync(std::move(request));
    co_return reply;
}

// A 301 arrives here as a status because HttpClient follows no redirects. Anything but 200, 301
// and 404, such as a 403, throws: it does not settle whether the bucket exists.
QCoro::Task<bool> bucketExists(StatePtr s, QString bucket)
{
    const QUrl url = objectUrl(s->config, bucket, QString());
    const HttpResponse reply = co_await send(s, "HEAD", url);
    if (reply.StatusCode == 200 || reply.StatusCode == 301)
        co_return true;
    if (reply.StatusCode == 404)
        co_return false;
    const ServiceError error = errorOf(reply);
    Kit::DebugLog(QStringLiteral("DoesS3BucketExistV2/errorCode=") + error.ErrorCode());
    throw error;
}

QCoro::Task<> download(StatePtr s, QString bucket, QString key, QString path)
{
    const QUrl url = objectUrl(s->config, bucket, key);
    const HttpResponse reply = co_await send(s, "GET", url);
    if (reply.StatusCode < 200 || reply.StatusCode > 299) {
        const ServiceError error = errorOf(reply);
        Kit::DebugLog(QStringLiteral("DownloadToFilePath/errorCode=") + error.ErrorCode());
        throw error;
    }
    // The reply is whole here (a cut transfer failed in the client); the file is put in place
    // only when all of it is written.
    const QString error = co_await Kit::WriteFileAtomicallyAsync(path, reply.Body);
    // The writer reports failure as text, and an empty text means the file is in place.
    if (!error.isEmpty())
        throw CloudError(QStringLiteral("cannot write %1: %2").arg(path, error));
}

} // namespace

AmazonS3Client::AmazonS3Client(std::shared_ptr<AWSCredentials> credentials, AmazonS3Config config)
    : state_(std::make_shared<State>())
{
    // The configuration is read only for fields left empty, so a caller who gives both needs
    // neither entry. Config() returns the filled-in values.
    if (config.RegionEndpoint.isEmpty())
        config.RegionEndpoint = Kit::Config::Require(QStringLiteral("REGION"));
    if (config.ServiceURL.isEmpty())
        config.ServiceURL = Kit::Config::Require(QStringLiteral("STORAGE_ENDPOINT"));
    // Null credentials become anonymous ones, so requests then go out unsigned.
    state_->credentials = credentials ? std::move(credentials) : std::make_shared<AnonymousAWSCredentials>();
    state_->config = std::move(config);
}

AmazonS3Client::~AmazonS3Client() = default;

const AmazonS3Config& AmazonS3Client::Config() const
{
    return state_->config;
}

QCoro::Task<bool> AmazonS3Client::DoesS3BucketExistV2Async(QString bucketName)
{
    return bucketExists(state_, std::move(bucketName));
}

QCoro::Task<> AmazonS3Client::DownloadToFilePathAsync(QString bucketName, QString objectKey, QString filePath)
{
    return download(state_, std::move(bucketName), std::move(objectKey), std::move(filePath));
}

QCoro::Task<bool> AmazonS3Util::DoesS3BucketExistV2Async(AmazonS3Client& client, QString bucketName)
{
    return client.DoesS3BucketExistV2Async(std::move(bucketName));
}

} // namespace Velmora::CloudKit
