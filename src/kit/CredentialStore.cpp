/*
 * Keeps secrets in a hash in memory. Each operation calls check first, so a set failure throws
 * before entries_ is read or changed.
 */
#include "CredentialStore.h"

namespace Velmora::Kit {

void MemoryCredentialStore::check() const
{
    if (failure_)
        throw CredentialError(*failure_, QStringLiteral("credential store unavailable (test)"));
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::Read(QString key)
{
    // Inside a coroutine the throw is kept in the task and reaches the caller on co_await.
    check();
    const auto it = entries_.constFind(key);
    co_return it == entries_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryCredentialStore::Write(QString key, QString value)
{
    check();
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::Remove(QString key)
{
    check();
    entries_.remove(key);
    co_return;
}

} // namespace Velmora::Kit
