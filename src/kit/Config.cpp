/*
 * Serves configuration values from one process-wide JSON object that is read on first use. The
 * public functions take the mutex and then call loadLocked, so whichever call comes first does the
 * file reading and receives its exceptions.
 */
#include "Config.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <stdexcept>

namespace Velmora::Kit {
namespace {

// Guards loaded and isLoaded. It is not recursive, so code that holds it must not call the public
// functions.
QMutex mutex;
QJsonObject loaded;
bool isLoaded = false;

QJsonObject readObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("configuration file cannot be read: " + path.toStdString());
    QJsonParseError err{};
    const auto doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("configuration file is not a JSON object: " + path.toStdString());
    return doc.object();
}

// The caller holds the mutex. The result is built in a local object and stored last, so a failed
// read leaves isLoaded false and the next call tries again.
void loadLocked()
{
    if (isLoaded)
        return;
    QJsonObject merged = readObject(QStringLiteral(":/config/velmora.json"));
    const QString overridePath = qEnvironmentVariable("VELMORA_CONFIG");
    if (!overridePath.isEmpty()) {
        const QJsonObject extra = readObject(overridePath);
        // Members are replaced whole, not merged inside: {"a":{"x":1,"y":2}} overridden by
        // {"a":{"x":5}} leaves a without y.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            merged.insert(it.key(), it.value());
    }
    loaded = merged;
    isLoaded = true;
}

QString textOf(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // 17 significant digits are enough to read the same double back; 8080 gives "8080", 0.1
        // gives "0.10000000000000001".
        return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

} // namespace

QString Config::Get(const QString& key, const QString& fallback)
{
    QMutexLocker lock(&mutex);
    loadLocked();
    const auto it = loaded.constFind(key);
    // The fallback stands in for an absent member only; one that is present as JSON null gives an
    // empty text.
    return it == loaded.constEnd() ? fallback : textOf(*it);
}

QString Config::Require(const QString& key)
{
    QMutexLocker lock(&mutex);
    loadLocked();
    const auto it = loaded.constFind(key);
    if (it == loaded.constEnd())
        throw std::runtime_error("configuration value missing: " + key.toStdString());
    return textOf(*it);
}

bool Config::Contains(const QString& key)
{
    QMutexLocker lock(&mutex);
    loadLocked();
    return loaded.contains(key);
}

QJsonObject Config::All()
{
    QMutexLocker lock(&mutex);
    loadLocked();
    return loaded;
}

void Config::Override(const QJsonObject& members)
{
    QMutexLocker lock(&mutex);
    // Loads first, since a later first load would replace the object and drop these members.
    loadLocked();
    for (auto it = members.begin(); it != members.end(); ++it)
        loaded.insert(it.key(), it.value());
}

void Config::Reload()
{
    QMutexLocker lock(&mutex);
    // Members set through Override are lost here, as the object is built anew from the files.
    isLoaded = false;
    loadLocked();
}

} // namespace Velmora::Kit
