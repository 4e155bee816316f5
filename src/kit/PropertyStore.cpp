/*
 * Keeps string settings in memory: the file is read once at construction, lookups and changes
 * touch only the map, and Save writes the whole map back. Changes not saved before destruction are
 * lost.
 */
#include "PropertyStore.h"

#include <QSettings>
#include <stdexcept>

namespace Velmora::Kit {
namespace {
// Keys are stored under one group so QSettings' own key syntax ('/', '\\') cannot reshape them.
const QString Group = QStringLiteral("Properties");

QString encodeKey(const QString& key)
{
    // The result is plain ASCII without slashes, so "a/b" becomes "a%2Fb" and Latin-1 loses
    // nothing; decodeKey undoes the steps in reverse.
    return QString::fromLatin1(key.toUtf8().toPercentEncoding());
}
QString decodeKey(const QString& key)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(key.toLatin1()));
}
} // namespace

PropertyStore::PropertyStore(const QString& path)
    : settings_(path.isEmpty()
                    ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                  QStringLiteral("Velmora"), QStringLiteral("Velmora"))
                    : std::make_unique<QSettings>(path, QSettings::IniFormat))
{
    settings_->beginGroup(Group);
    // childKeys lists only direct keys of the group, which suffices because encoded names contain
    // no separator.
    for (const QString& k : settings_->childKeys())
        values_.insert(decodeKey(k), settings_->value(k).toString());
    settings_->endGroup();
}

PropertyStore::~PropertyStore() = default;

bool PropertyStore::Contains(const QString& key) const
{
    return values_.contains(key);
}

QString PropertyStore::Value(const QString& key, const QString& fallback) const
{
    return values_.value(key, fallback);
}

void PropertyStore::Set(const QString& key, const QString& value)
{
    values_.insert(key, value);
}

bool PropertyStore::Remove(const QString& key)
{
    return values_.remove(key) > 0;
}

void PropertyStore::Clear()
{
    values_.clear();
}

QStringList PropertyStore::Keys() const
{
    return values_.keys();
}

void PropertyStore::Save()
{
    // Clears the old entries so that removed keys vanish from the file too. It must precede
    // beginGroup, since names are then resolved inside the group.
    settings_->remove(Group);
    settings_->beginGroup(Group);
    for (auto it = values_.cbegin(); it != values_.cend(); ++it)
        settings_->setValue(encodeKey(it.key()), it.value());
    settings_->endGroup();
    // Forces the write now, so that the status below reflects its outcome.
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw std::runtime_error("settings cannot be written: " + settings_->fileName().toStdString());
}

QString PropertyStore::FilePath() const
{
    return settings_->fileName();
}

} // namespace Velmora::Kit
