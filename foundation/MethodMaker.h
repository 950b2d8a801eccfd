#pragma once
// Objects made from type names. No code is ever loaded: a name resolves only
// among the types registered with the static factory registry
// (refl::Factory<Base>, parameterless) or with RegisterConstructor (for
// constructors with arguments).
//
//   refl::Factory<Shape>::Register<Circle>();
//   MethodMaker::RegisterConstructor<Shape, Circle, float>("com.qorvi.Demo.Circle");
//   auto c = MethodMaker::CreateObject<Shape>("com.qorvi.Demo.Circle", {std::any(2.0f)});
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/app/Log.h"
#include "foundation/Reflection.h"

class MethodMaker {
public:
    MethodMaker() = default;

    // Parameterless; an unknown name is logged (information level, name +
    // "创建失败！" + reason) and raised as std::runtime_error.
    template <class Base>
    static std::unique_ptr<Base> CreateObject(std::string_view typeName) {
        try {
            auto made = refl::Factory<Base>::Create(typeName);
            if (!made) throw std::runtime_error("no registered type named \"" + std::string(typeName) + "\"");
            return made;
        } catch (const std::exception& e) {
            engine::Log::Info(std::string(typeName) + "创建失败！" + e.what());
            throw;
        }
    }

    // The constructor whose parameter types match the arguments exactly
    // (none: the parameterless one); null (logged) when there is none.
    template <class Base>
    static std::unique_ptr<Base> CreateObject(std::string_view typeName, const std::vector<std::any>& par) {
        try {
            if (par.empty()) {
                if (auto made = refl::Factory<Base>::Create(typeName)) return made;
            }
            std::vector<std::type_index> types;
            for (const auto& a : par) types.emplace_back(a.type());
            Maker maker;
            {
                std::lock_guard lock(Mutex());
                auto it = Constructors<Base>().find({std::string(typeName), types});
                if (it != Constructors<Base>().end()) maker = it->second;
            }
            if (!maker)
                throw std::runtime_error("no constructor of \"" + std::string(typeName) + "\" takes these " +
                                         std::to_string(par.size()) + " arguments");
            return std::unique_ptr<Base>(static_cast<Base*>(maker(par)));
        } catch (const std::exception& e) {
            engine::Log::Info(std::string(typeName) + "创建失败！" + e.what());
            return nullptr;
        }
    }

    // `path` once named a code module to load; nothing is loaded, the type
    // name resolves in the registry. Null (logged) when it is not registered.
    template <class Base>
    static std::unique_ptr<Base> CreateObject(std::string_view path, std::string_view typeName) {
        try {
            if (auto made = refl::Factory<Base>::Create(typeName)) return made;
            engine::Log::Info("MethodMaker: " + std::string(typeName) + " (" + std::string(path) +
                              ") is not a registered type; no code is loaded");
        } catch (const std::exception& e) {
            engine::Log::Info(std::string(typeName) + "创建失败！" + e.what());
        }
        return nullptr;
    }

    // T(Args...) under `name`, made as a Base.
    template <class Base, class T, class... Args>
    static void RegisterConstructor(std::string name) {
        Maker make = [](const std::vector<std::any>& par) -> void* {
            return Construct<Base, T, Args...>(par, std::index_sequence_for<Args...>{});
        };
        std::lock_guard lock(Mutex());
        Constructors<Base>()[{std::move(name), {std::type_index(typeid(Args))...}}] = std::move(make);
    }

private:
    using Maker = std::function<void*(const std::vector<std::any>&)>;
    using Key = std::pair<std::string, std::vector<std::type_index>>;

    template <class Base, class T, class... Args, std::size_t... I>
    static void* Construct(const std::vector<std::any>& par, std::index_sequence<I...>) {
        Base* made = new T(std::any_cast<Args>(par[I])...);
        return made;
    }
    template <class Base>
    static std::map<Key, Maker>& Constructors() {
        static std::map<Key, Maker> m;
        return m;
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
};
