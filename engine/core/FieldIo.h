#pragma once
// Reads or writes a component's fields as JSON members. A component lists its
// fields once in Component::Fields(io); templates read them, Instantiate
// writes them from the original and reads them into the copy.
//
//   void Fields(engine::FieldIo& io) override {
//       io("speed", speed_);          // anything nlohmann::json converts (JsonMath.h: vectors, colours)
//       io("wheels", wheels_);        // Handle<T>: a reference, remapped inside a copied tree
//   }
//
// References in JSON: {"$ref": "child/grandchild"} (a path from the template's
// root; "" is the root itself), with "$type": "TypeName" for a component on it.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/Log.h"
#include "engine/core/Handle.h"
#include "engine/core/JsonMath.h"

namespace engine {

class Object;

class FieldIo {
public:
    enum class Mode { Read, Write };

    // Turns object references into JSON and back (Instantiate supplies one).
    class References {
    public:
        virtual ~References() = default;
        virtual nlohmann::json Write(Object* target) = 0;
        virtual Object* Read(const nlohmann::json& ref) = 0;
    };

    FieldIo(Mode mode, nlohmann::json& data, References* refs = nullptr) : mode_(mode), data_(data), refs_(refs) {
        if (mode_ == Mode::Write && !data_.is_object()) data_ = nlohmann::json::object();
    }

    bool Reading() const { return mode_ == Mode::Read; }
    bool Writing() const { return mode_ == Mode::Write; }
    nlohmann::json& Data() { return data_; }

    template <class T>
    void operator()(std::string_view name, T& value) {
        const std::string key(name);
        if (Writing()) {
            data_[key] = value;
            return;
        }
        auto it = data_.find(key);
        if (it == data_.end()) return;
        try {
            value = it->template get<T>();
        } catch (const std::exception& e) {
            Log::Warning("field \"" + key + "\": " + e.what());
        }
    }

    template <class T>
    void operator()(std::string_view name, Handle<T>& handle) {
        const std::string key(name);
        if (Writing()) {
            data_[key] = refs_ ? refs_->Write(handle.Get()) : nlohmann::json();
            return;
        }
        auto it = data_.find(key);
        if (it == data_.end()) return;
        Object* target = refs_ ? refs_->Read(*it) : nullptr;
        handle = Handle<T>(dynamic_cast<T*>(target));
    }

    template <class T>
    void operator()(std::string_view name, std::vector<Handle<T>>& handles) {
        const std::string key(name);
        if (Writing()) {
            nlohmann::json list = nlohmann::json::array();
            for (auto& h : handles) list.push_back(refs_ ? refs_->Write(h.Get()) : nlohmann::json());
            data_[key] = std::move(list);
            return;
        }
        auto it = data_.find(key);
        if (it == data_.end() || !it->is_array()) return;
        handles.clear();
        for (auto& ref : *it) handles.emplace_back(dynamic_cast<T*>(refs_ ? refs_->Read(ref) : nullptr));
    }

private:
    Mode mode_;
    nlohmann::json& data_;
    References* refs_;
};

}  // namespace engine
