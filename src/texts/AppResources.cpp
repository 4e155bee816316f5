#include "AppResources.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace Velmora::Resources {
namespace {

QHash<QString, QString> loadTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("text table missing: " + path.toStdString());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject())
        throw std::runtime_error("text table " + path.toStdString() +
                                 " is not a JSON object: " + error.errorString().toStdString());
    QHash<QString, QString> table;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

} // namespace

TextResourceManager::TextResourceManager()
    : neutral_(loadTable(QStringLiteral(":/texts/AppResources.json"))),
      japanese_(loadTable(QStringLiteral(":/texts/AppResources.ja-JP.json")))
{}

const TextResourceManager& TextResourceManager::Instance()
{
    static const TextResourceManager instance;
    return instance;
}

bool TextResourceManager::IsJapanese(const QLocale& culture)
{
    return culture.language() == QLocale::Japanese;
}

bool TextResourceManager::CurrentUiLanguageIsJapanese()
{
    // QLocale() is the system locale unless the application set a default; its first UI
    // language is the one texts are shown in.
    const QStringList languages = QLocale().uiLanguages();
    return !languages.isEmpty() && IsJapanese(QLocale(languages.first()));
}

QString TextResourceManager::GetString(const QString& name, const std::optional<QLocale>& culture) const
{
    const bool japanese = culture ? IsJapanese(*culture) : CurrentUiLanguageIsJapanese();
    if (japanese) {
        const auto it = japanese_.constFind(name);
        if (it != japanese_.cend())
            return *it;
    }
    return neutral_.value(name);
}

QStringList TextResourceManager::Keys() const
{
    QStringList keys = neutral_.keys();
    keys.sort();
    return keys;
}

#define VELMORA_TEXT_KEY(key)                                                                                \
    QString AppResources::key()                                                                              \
    {                                                                                                        \
        return ResourceManager().GetString(QStringLiteral(#key), Culture);                                   \
    }
#include "AppResourceKeys.h"
#undef VELMORA_TEXT_KEY

} // namespace Velmora::Resources
