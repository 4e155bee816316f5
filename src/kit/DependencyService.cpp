/*
 * Keeps the service registry and its lock as function-local statics, built on first use and shared
 * by the header's templates.
 */
#include "DependencyService.h"

namespace Velmora::Kit {

std::unordered_map<std::type_index, DependencyService::Entry>& DependencyService::entries()
{
    static std::unordered_map<std::type_index, Entry> map;
    return map;
}

std::recursive_mutex& DependencyService::mutex()
{
    static std::recursive_mutex m;
    return m;
}

} // namespace Velmora::Kit
