#pragma once
#include "CredentialStore.h"

#include <QMap>
#include <QObject>
#include <QStringList>

namespace Velmora::Kit {

// The protected counterpart of the property store: the same string dictionary, kept as one entry
// of the credential store. Reads are served from memory after Load; every change is written
// through in the background, in order (Flush awaits it). Nothing here touches the settings file.
class ProtectedProperties : public QObject {
    Q_OBJECT
public:
    explicit ProtectedProperties(CredentialStore* store, QString entryKey = QStringLiteral("protected"),
                                 QObject* parent = nullptr);

    // Reads the entry; fails with CredentialError when the store cannot be used. Changes made
    // before a successful load stay in memory and are written once it has succeeded.
    QCoro::Task<> Load();
    bool IsLoaded() const { return loaded_; }

    bool Contains(const QString& key) const { return values_.contains(key); }
    QString Value(const QString& key, const QString& fallback = {}) const
    {
        return values_.value(key, fallback);
    }
    void Set(const QString& key, const QString& value);
    bool Remove(const QString& key);
    void Clear();
    QStringList Keys() const { return values_.keys(); }

    // Waits until every change made so far has reached the store; fails with the CredentialError
    // of the last write that failed since the previous Flush.
    QCoro::Task<> Flush();
    // A change is still on its way to the store (Idle follows when it has arrived).
    bool IsWriting() const { return writing_; }

signals:
    void WriteFailed(int code, const QString& detail);
    void Idle();

private:
    void scheduleWrite();
    QCoro::Task<> writeLoop();

    CredentialStore* store_;
    QString entryKey_;
    QMap<QString, QString> values_;
    bool loaded_ = false;
    bool dirty_ = false;
    bool writing_ = false;
    std::optional<CredentialError> lastError_;
};

} // namespace Velmora::Kit
