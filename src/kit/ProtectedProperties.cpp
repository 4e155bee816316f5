/*
 * Keeps a string dictionary in memory and mirrors it, as one JSON object, into a single entry of
 * the credential store. A change marks the dictionary dirty and starts one background loop, which
 * writes whole snapshots until nothing is pending. Until Load has succeeded, changes only gather
 * in memory. Flush waits for the loop and rethrows the last write error.
 */
#include "ProtectedProperties.h"
#include "DebugLog.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Kit {

ProtectedProperties::ProtectedProperties(CredentialStore* store, QString entryKey, QObject* parent)
    : QObject(parent), store_(store), entryKey_(std::move(entryKey))
{}

QCoro::Task<> ProtectedProperties::Load()
{
    const std::optional<QString> text = co_await store_->Read(entryKey_);
    QMap<QString, QString> values;
    if (text) {
        const auto doc = QJsonDocument::fromJson(text->toUtf8());
        // On a first load this throws while loaded_ is still false, so later changes do not
        // overwrite the damaged entry.
        if (!doc.isObject())
            throw CredentialError(CredentialError::Code::Other, QStringLiteral("protected entry is damaged"));
        const QJsonObject obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            values.insert(it.key(), it.value().toString());
    }
    // Changes made before the load completed win over what was stored.
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        values.insert(it.key(), it.value());
    // Stored {a:1, b:2} with b set to 3 in the meantime gives {a:1, b:3}.
    values_ = std::move(values);
    loaded_ = true;
    if (dirty_)
        scheduleWrite();
}

void ProtectedProperties::Set(const QString& key, const QString& value)
{
    values_.insert(key, value);
    scheduleWrite();
}

bool ProtectedProperties::Remove(const QString& key)
{
    const bool removed = values_.remove(key) > 0;
    if (removed)
        scheduleWrite();
    return removed;
}

void ProtectedProperties::Clear()
{
    values_.clear();
    scheduleWrite();
}

void ProtectedProperties::scheduleWrite()
{
    dirty_ = true;
    // Until the stored entry has been read, a write would replace it with a partial copy.
    if (!loaded_)
        return;
    if (!writing_)
        writeLoop(); // runs until no change is pending
}

QCoro::Task<> ProtectedProperties::writeLoop()
{
    writing_ = true;
    while (dirty_) {
        // Cleared before the snapshot is taken, so a change made during the await sets it again
        // and gets another pass. Three changes during one write cost one more write, not three.
        dirty_ = false;
        QJsonObject obj;
        for (auto it = values_.cbegin(); it != values_.cend(); ++it)
            obj.insert(it.key(), it.value());
        try {
            if (obj.isEmpty()) {
                co_await store_->Remove(entryKey_);
            } else {
                const QString text = QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
                co_await store_->Write(entryKey_, text);
            }
        } catch (const CredentialError& e) {
            // The failed snapshot is not retried, but the next change writes the whole dictionary
            // again.
            lastError_ = e;
            DebugLog(QStringLiteral("ProtectedProperties/writeFailed=%1").arg(static_cast<int>(e.code())));
            emit WriteFailed(static_cast<int>(e.code()), QString::fromStdString(e.what()));
        }
    }
    // Reset before Idle, so that a slot calling Set can start a new loop.
    writing_ = false;
    emit Idle();
}

QCoro::Task<> ProtectedProperties::Flush()
{
    if (writing_)
        co_await qCoro(this, &ProtectedProperties::Idle);
    if (lastError_) {
        // Copied first, because reset destroys the stored error.
        const CredentialError e = *lastError_;
        lastError_.reset();
        throw e;
    }
}

} // namespace Velmora::Kit
