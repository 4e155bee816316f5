#pragma once
#include "kit/CredentialStore.h"

#include <chrono>

namespace Velmora::Linux {

// The protected credential store over the desktop's Secret Service (QtKeychain). A locked
// keyring and a missing service are errors, not empty values; every job has a time limit.
class KeychainCredentialStore : public Kit::CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Velmora"),
                                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    QCoro::Task<std::optional<QString>> Read(QString key) override;
    QCoro::Task<> Write(QString key, QString value) override;
    QCoro::Task<> Remove(QString key) override;

    // What the session bus says about the Secret Service: missing, locked or usable.
    enum class ServiceState { Missing, Locked, Unlocked };
    static ServiceState QueryServiceState();

private:
    QString service_;
    std::chrono::milliseconds timeout_;
};

} // namespace Velmora::Linux
