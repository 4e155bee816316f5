#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace Velmora::Kit {

// The service locator: a type is registered once (by the head, or by a test); Get returns one
// global instance of it, created on the first request. Get of an unregistered type gives null.
class DependencyService {
public:
    template <class Interface, class Implementation = Interface>
    static void Register()
    {
        std::lock_guard lock(mutex());
        auto& e = entries()[std::type_index(typeid(Interface))];
        e.instance.reset();
        e.factory = [] {
            std::shared_ptr<Interface> typed = std::make_shared<Implementation>();
            return std::shared_ptr<void>(typed); // points at the Interface part
        };
        e.raw = nullptr;
    }

    // Tests: a ready instance (not owned).
    template <class Interface>
    static void RegisterInstance(Interface* instance)
    {
        std::lock_guard lock(mutex());
        auto& e = entries()[std::type_index(typeid(Interface))];
        e.factory = nullptr;
        e.instance.reset();
        e.raw = instance;
    }

    template <class Interface>
    static Interface* Get()
    {
        std::lock_guard lock(mutex());
        auto it = entries().find(std::type_index(typeid(Interface)));
        if (it == entries().end())
            return nullptr;
        auto& e = it->second;
        if (e.raw)
            return static_cast<Interface*>(e.raw);
        if (!e.instance && e.factory)
            e.instance = e.factory();
        return static_cast<Interface*>(e.instance.get());
    }

    // Whether a type is registered (without creating its instance).
    template <class Interface>
    static bool IsRegistered()
    {
        std::lock_guard lock(mutex());
        auto it = entries().find(std::type_index(typeid(Interface)));
        return it != entries().end() && (it->second.raw || it->second.factory);
    }

    static void Reset()
    {
        std::lock_guard lock(mutex());
        entries().clear();
    }

private:
    struct Entry {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
        void* raw = nullptr;
    };
    static std::unordered_map<std::type_index, Entry>& entries();
    static std::recursive_mutex& mutex(); // recursive: a service's constructor may Get another
};

} // namespace Velmora::Kit
