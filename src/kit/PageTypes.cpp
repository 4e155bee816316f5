#include "PageTypes.h"

#include <map>

namespace Velmora::Kit {
namespace {
std::map<QString, PageTypes::Factory>& registry()
{
    static std::map<QString, PageTypes::Factory> map; // by name: a stable order for the check
    return map;
}
} // namespace

bool PageTypes::Register(const QString& name, Factory make)
{
    registry()[name] = std::move(make);
    return true;
}

QList<PageTypes::Entry> PageTypes::All()
{
    QList<Entry> list;
    for (const auto& [name, make] : registry())
        list.append({name, make});
    return list;
}

} // namespace Velmora::Kit
