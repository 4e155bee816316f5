#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace Velmora::Kit {

// The application's persistent string-to-string dictionary. Changes take effect at once in
// memory; Save writes them to the settings file (INI, ~/.config/Velmora/Velmora.conf).
class PropertyStore {
public:
    // Empty path: the user's settings file. A path: that INI file (tests).
    explicit PropertyStore(const QString& path = {});
    ~PropertyStore();

    bool Contains(const QString& key) const;
    QString Value(const QString& key, const QString& fallback = {}) const;
    void Set(const QString& key, const QString& value);
    bool Remove(const QString& key);
    void Clear();
    QStringList Keys() const;
    int Count() const { return static_cast<int>(values_.size()); }

    // Writes the dictionary to disk; throws std::runtime_error when the file cannot be written.
    void Save();
    QString FilePath() const;

private:
    std::unique_ptr<QSettings> settings_;
    QMap<QString, QString> values_;
};

} // namespace Velmora::Kit
