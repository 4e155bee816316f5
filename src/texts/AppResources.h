#pragma once
#include "CompositeFormat.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace Velmora::Resources {

// The two text tables: the neutral one (English) and the Japanese one, loaded once from the
// embedded resources. A lookup without a culture follows the current user-interface language
// at the moment of the call.
class TextResourceManager {
public:
    // The text of `name`; the Japanese table when the culture (or, without one, the current
    // user-interface language) is Japanese, else the neutral table. A null text for a name that
    // no table holds.
    QString GetString(const QString& name, const std::optional<QLocale>& culture = std::nullopt) const;

    // The keys of the neutral table, sorted.
    QStringList Keys() const;
    // The texts of one table as loaded (tests and tools).
    const QHash<QString, QString>& NeutralTable() const { return neutral_; }
    const QHash<QString, QString>& JapaneseTable() const { return japanese_; }

    static bool IsJapanese(const QLocale& culture);
    // Whether the user-interface language in force now is Japanese.
    static bool CurrentUiLanguageIsJapanese();

    static const TextResourceManager& Instance();

private:
    TextResourceManager();
    QHash<QString, QString> neutral_;
    QHash<QString, QString> japanese_;
};

class AppResources {
public:
    static const TextResourceManager& ResourceManager() { return TextResourceManager::Instance(); }
    // Passed to every lookup; null, so lookups follow the user-interface language.
    static inline std::optional<QLocale> Culture;

#define VELMORA_TEXT_KEY(key) static QString key();
#include "AppResourceKeys.h"
#undef VELMORA_TEXT_KEY
};

} // namespace Velmora::Resources
