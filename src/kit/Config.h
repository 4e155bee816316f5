#pragma once
#include <QJsonObject>
#include <QString>

namespace Velmora::Kit {

// The build configuration (config/velmora.json, embedded), overridden member by member by the
// JSON file that VELMORA_CONFIG names.
class Config {
public:
    // Text of a member; empty when absent. Numbers and booleans are given as their JSON text.
    static QString Get(const QString& key, const QString& fallback = {});
    // Text of a member; fails with std::runtime_error naming the key when it is absent.
    static QString Require(const QString& key);
    static bool Contains(const QString& key);
    static QJsonObject All();
    // Tests: replace the loaded configuration (merged over the embedded one), or reload from disk.
    static void Override(const QJsonObject& members);
    static void Reload();
};

} // namespace Velmora::Kit
