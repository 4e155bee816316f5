#pragma once
#include "Credentials.h"

#include <QCoroTask>
#include <QString>
#include <memory>

namespace Velmora::CloudKit {

struct AmazonS3Config {
    QString RegionEndpoint; // region name; empty: REGION of the configuration
    QString ServiceURL;     // empty: STORAGE_ENDPOINT of the configuration
};

// The storage client: path-style requests (<endpoint>/<bucket>/<key>), SigV4-signed. A refusal
// fails with ServiceError carrying the XML error Code (for HEAD, which has no body, a name made
// from the status: "NotFound", "Forbidden", ...).
class AmazonS3Client {
public:
    AmazonS3Client(std::shared_ptr<AWSCredentials> credentials, AmazonS3Config config);
    ~AmazonS3Client();

    const AmazonS3Config& Config() const;

    // True when the bucket exists (HEAD: 200, or a 301 to another region), false on 404.
    QCoro::Task<bool> DoesS3BucketExistV2Async(QString bucketName);
    // Writes the object to `filePath` through QSaveFile: the file appears whole, or (after any
    // failure) an earlier file of that name stays as it was and no partial file is left.
    QCoro::Task<> DownloadToFilePathAsync(QString bucketName, QString objectKey, QString filePath);

    struct State;

private:
    std::shared_ptr<State> state_;
};

struct AmazonS3Util {
    static QCoro::Task<bool> DoesS3BucketExistV2Async(AmazonS3Client& client, QString bucketName);
};

} // namespace Velmora::CloudKit
