#pragma once
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

namespace Velmora::Kit {

// A failure of the protected credential store; never carries a secret.
class CredentialError : public std::runtime_error {
public:
    enum class Code { NoBackend, Locked, AccessDenied, TimedOut, Other };
    CredentialError(Code code, const QString& detail) : std::runtime_error(detail.toStdString()), code_(code)
    {}
    Code code() const { return code_; }

private:
    Code code_;
};

// The platform's protected storage for secrets. Read gives nullopt for a key never stored; every
// failure of the store itself is a CredentialError, never an empty value.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> Read(QString key) = 0;
    virtual QCoro::Task<> Write(QString key, QString value) = 0;
    virtual QCoro::Task<> Remove(QString key) = 0; // removing a missing key succeeds
};

// In memory, for unit tests; Fail makes every later call fail with the given code.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> Read(QString key) override;
    QCoro::Task<> Write(QString key, QString value) override;
    QCoro::Task<> Remove(QString key) override;
    void Fail(std::optional<CredentialError::Code> code) { failure_ = code; }
    const QHash<QString, QString>& Entries() const { return entries_; }

private:
    void check() const;
    QHash<QString, QString> entries_;
    std::optional<CredentialError::Code> failure_;
};

} // namespace Velmora::Kit
