#include "KeychainCredentialStore.h"

#include "kit/Timing.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <qt6keychain/keychain.h>

namespace Velmora::Linux {
namespace {

using Kit::CredentialError;

CredentialError errorFor(QKeychain::Error code, const QString& operation)
{
    // QtKeychain reports a locked keyring or a missing service with generic codes; the bus tells
    // them apart.
    switch (KeychainCredentialStore::QueryServiceState()) {
    case KeychainCredentialStore::ServiceState::Missing:
        return CredentialError(CredentialError::Code::NoBackend,
                               operation + QStringLiteral(": no secret service on the session bus"));
    case KeychainCredentialStore::ServiceState::Locked:
        return CredentialError(CredentialError::Code::Locked,
                               operation + QStringLiteral(": the keyring is locked"));
    case KeychainCredentialStore::ServiceState::Unlocked:
        break;
    }
    switch (code) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return CredentialError(CredentialError::Code::AccessDenied,
                               operation + QStringLiteral(": access denied"));
    case QKeychain::NoBackendAvailable:
        return CredentialError(CredentialError::Code::NoBackend,
                               operation + QStringLiteral(": no keychain backend"));
    default:
        return CredentialError(CredentialError::Code::Other,
                               operation + QStringLiteral(": keychain error %1").arg(static_cast<int>(code)));
    }
}

// A job lives on the heap until it has finished: after a time-out the service may still answer,
// and the job must still be there to take that answer. It is not deleted when it finishes: the
// awaiting coroutine resumes through a queued call on the job, which its deletion would drop.
template <class JobType>
std::unique_ptr<JobType, void (*)(JobType*)> makeJob(const QString& service, const QString& key)
{
    auto* job = new JobType(service);
    job->setAutoDelete(false);
    job->setKey(key);
    // Owned here until it has finished; released to its own deletion on a time-out.
    return {job, [](JobType* j) {
                if (!j->property("velmoraTimedOut").toBool())
                    j->deleteLater();
            }};
}

// Runs a job to its end or to the time limit (on the time scale).
QCoro::Task<bool> finish(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    job->start();
    const auto limit = Kit::Timing::Scaled(timeout);
    auto finished = qCoro(job, &QKeychain::Job::finished, limit);
    const auto done = co_await std::move(finished);
    if (!done) {
        job->setProperty("velmoraTimedOut", true);
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    co_return done.has_value();
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout)
{}

KeychainCredentialStore::ServiceState KeychainCredentialStore::QueryServiceState()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return ServiceState::Missing;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (!bus.interface()->isServiceRegistered(name).value())
        return ServiceState::Missing;
    auto msg = QDBusMessage::createMethodCall(
        name, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    msg << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = bus.call(msg, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return ServiceState::Locked; // no default collection: nothing can be stored yet
    const bool locked = reply.arguments().first().value<QDBusVariant>().variant().toBool();
    return locked ? ServiceState::Locked : ServiceState::Unlocked;
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::Read(QString key)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    QKeychain::Job* const running = job.get();
    const bool done = co_await finish(running, timeout_);
    if (!done)
        throw CredentialError(CredentialError::Code::TimedOut,
                              QStringLiteral("read: the keychain did not answer"));
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    if (job->error() == QKeychain::EntryNotFound) {
        // A locked keyring answers "not found" as well.
        if (QueryServiceState() == ServiceState::Unlocked)
            co_return std::nullopt;
    }
    throw errorFor(job->error(), QStringLiteral("read"));
}

QCoro::Task<> KeychainCredentialStore::Write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    QKeychain::Job* const running = job.get();
    const bool done = co_await finish(running, timeout_);
    if (!done)
        throw CredentialError(CredentialError::Code::TimedOut,
                              QStringLiteral("write: the keychain did not answer"));
    if (job->error() != QKeychain::NoError)
        throw errorFor(job->error(), QStringLiteral("write"));
}

QCoro::Task<> KeychainCredentialStore::Remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    QKeychain::Job* const running = job.get();
    const bool done = co_await finish(running, timeout_);
    if (!done)
        throw CredentialError(CredentialError::Code::TimedOut,
                              QStringLiteral("remove: the keychain did not answer"));
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw errorFor(job->error(), QStringLiteral("remove"));
}

} // namespace Velmora::Linux
