#pragma once

#include <QCoroTask>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

// Finds the one registered object of a type. Three ways to register:
//  - put: permanent, available at once; the object's onInit() (when it has one) runs
//    before put returns, so the next registration can already look it up;
//  - lazyPut: a factory run on the first lookup, whose object is then returned on every
//    lookup (the factory stays, so a dropped object is made again); its onInit() runs
//    once it is registered, so the hook may look up its own type;
//  - putAsync: an asynchronous factory; its result becomes a permanent registration when
//    it completes, without holding up the registrations after it. A factory that throws
//    leaves the type unregistered and writes one log line.
// A lookup of a type that is not (yet) registered throws std::logic_error, as does a lazy
// factory that looks up its own type while making it.
class ServiceLocator {
public:
    template <class T> static T *put(T *object) {
        Entry &e = entries()[std::type_index(typeid(T))];
        if (e.object.get() == object)
            return object; // already registered: a second owner would delete it twice
        e.object = std::shared_ptr<void>(object, [](void *p) { delete static_cast<T *>(p); });
        e.permanent = true;
        callOnInit(object);
        return object;
    }

    template <class T> static void lazyPut(std::function<T *()> factory) {
        Entry &e = entries()[std::type_index(typeid(T))];
        e.factory = [factory]() -> std::shared_ptr<void> {
            return std::shared_ptr<void>(factory(), [](void *p) { delete static_cast<T *>(p); });
        };
    }

    template <class T> static void putAsync(std::function<QCoro::Task<T *>()> factory) {
        runAsync<T>(std::move(factory));
    }

    template <class T> static T *find() {
        auto it = entries().find(std::type_index(typeid(T)));
        if (it == entries().end())
            throw std::logic_error(std::string("ServiceLocator: not registered: ") + typeid(T).name());
        Entry &e = it->second;
        if (!e.object) {
            if (!e.factory)
                throw std::logic_error(std::string("ServiceLocator: not ready: ") + typeid(T).name());
            if (e.making)
                throw std::logic_error(std::string("ServiceLocator: made while making: ") + typeid(T).name());
            e.making = true;
            try {
                e.object = e.factory();
            } catch (...) {
                e.making = false;
                throw;
            }
            e.making = false;
            // Stored before its start hook runs, so the hook may look its own type up.
            callOnInit(static_cast<T *>(e.object.get()));
        }
        return static_cast<T *>(e.object.get());
    }

    template <class T> static bool isRegistered() {
        auto it = entries().find(std::type_index(typeid(T)));
        return it != entries().end() && (it->second.object || it->second.factory);
    }

    // Drops a lazily made object; the next lookup makes it again. Permanent objects stay.
    template <class T> static void drop() {
        auto it = entries().find(std::type_index(typeid(T)));
        if (it != entries().end() && !it->second.permanent)
            it->second.object.reset();
    }

    // Deletes every object and registration (tests, and the end of the process).
    static void reset() {
        ++epoch();
        auto old = std::move(entries());
        entries().clear();
        old.clear();
    }

private:
    struct Entry {
        std::shared_ptr<void> object;
        std::function<std::shared_ptr<void>()> factory;
        bool permanent = false;
        bool making = false;
    };

    static unsigned &epoch() {
        static unsigned value = 0;
        return value;
    }

    static std::unordered_map<std::type_index, Entry> &entries() {
        static std::unordered_map<std::type_index, Entry> map;
        return map;
    }

    template <class T> static void callOnInit(T *object) {
        if constexpr (requires { object->onInit(); })
            object->onInit();
    }

    template <class T> static QCoro::Task<> runAsync(std::function<QCoro::Task<T *>()> factory) {
        const unsigned startedIn = epoch();
        T *object = nullptr;
        try {
            object = co_await factory();
        } catch (const std::exception &e) {
            qWarning("ServiceLocator: %s was not registered: %s", typeid(T).name(), e.what());
            co_return;
        } catch (...) {
            qWarning("ServiceLocator: %s was not registered", typeid(T).name());
            co_return;
        }
        if (!object)
            co_return;
        if (startedIn != epoch()) {
            delete object; // the registrations it was meant for were reset meanwhile
            co_return;
        }
        put<T>(object);
    }
};
