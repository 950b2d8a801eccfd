/*
 * Turns trees of scene objects into JSON and back, which is also how live objects and templates
 * are cloned. Writing walks the tree depth-first; references inside it become child-index paths,
 * and those leaving it can go to a side table. Building takes two passes: the first creates the
 * objects and components and notes where their field data lies, the second reads transforms and
 * then component fields, once the reference targets exist. The root is placed and activated last.
 * The notes point into the JSON, so it must outlive the build.
 */
#include "engine/core/Prefab.h"

#include <functional>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/FieldIo.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

using nlohmann::json;

// Child-index path from root to o; false when o is outside the tree.
bool PathTo(const SceneObject* root, const SceneObject* o, std::vector<int>& path) {
    // Indices are gathered from o upwards and reversed at the end: for child 0 of the root's child
    // 2, rev is [0, 2] and path becomes [2, 0]. For the root itself path is empty.
    std::vector<int> rev;
    for (const SceneObject* x = o; x; x = x->Parent()) {
        if (x == root) {
            path.assign(rev.rbegin(), rev.rend());
            return true;
        }
        const SceneObject* p = x->Parent();
        if (!p) return false;
        for (int i = 0; i < p->ChildCount(); ++i)
            if (p->Child(i) == x) {
                rev.push_back(i);
                break;
            }
    }
    return false;
}

// Returns -1 when c is not in the list; ReadRefs range-checks the index, so that reads back as
// null.
int IndexOf(const SceneObject* o, const Component* c) {
    auto list = o->GetComponents();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == c) return static_cast<int>(i);
    return -1;
}

// Writing: references inside the described tree become paths; others go to a side table.
class WriteRefs final : public FieldIo::References {
public:
    WriteRefs(const SceneObject* root, std::vector<Handle<Object>>* externals) : root_(root), externals_(externals) {}
    json Write(Object* target) override {
        if (!target) return nullptr;
        const SceneObject* o = dynamic_cast<const SceneObject*>(target);
        const Component* c = dynamic_cast<const Component*>(target);
        if (c) o = c->Owner();
        std::vector<int> path;
        if (o && PathTo(root_, o, path)) {
            json ref = {{"$ref", path}};
            if (c) ref["$index"] = IndexOf(o, c);
            return ref;
        }
        // Without a side table, a reference leaving the tree is written as null. With one, the
        // first gets $ext 0, the next $ext 1; a target met twice takes two slots.
        if (!externals_) return nullptr;
        externals_->emplace_back(target);
        return {{"$ext", externals_->size() - 1}};
    }
    Object* Read(const json&) override { return nullptr; }

private:
    const SceneObject* root_;
    std::vector<Handle<Object>>* externals_;
};

class ReadRefs final : public FieldIo::References {
public:
    ReadRefs(SceneObject* root, const std::vector<Handle<Object>>* externals) : root_(root), externals_(externals) {}
    json Write(Object*) override { return nullptr; }
    Object* Read(const json& ref) override {
        if (!ref.is_object()) return nullptr;
        if (auto ext = ref.find("$ext"); ext != ref.end()) {
            // An index past the table gives null, and so does a slot whose object has been
            // destroyed since.
            std::size_t i = ext->get<std::size_t>();
            return externals_ && i < externals_->size() ? (*externals_)[i].Get() : nullptr;
        }
        auto r = ref.find("$ref");
        if (r == ref.end()) return nullptr;
        SceneObject* o = root_;
        if (r->is_array()) {
            for (auto& i : *r) o = o ? o->Child(i.get<int>()) : nullptr;
        } else if (r->is_string() && !r->get<std::string>().empty()) {
            Transform* t = root_->GetTransform()->Find(r->get<std::string>());
            o = t ? t->Owner() : nullptr;
        }
        if (!o) return nullptr;
        if (auto idx = ref.find("$index"); idx != ref.end()) {
            auto list = o->GetComponents();
            int i = idx->get<int>();
            return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)] : nullptr;
        }
        // $index wins over $type; with neither, the reference means the object itself.
        if (auto type = ref.find("$type"); type != ref.end()) return o->GetComponent(type->get<std::string>());
        return o;
    }

private:
    SceneObject* root_;
    const std::vector<Handle<Object>>* externals_;
};

// root stays the same through the recursion, so paths written at any depth start at the top of the
// described tree.
struct DescribeContext {
    const SceneObject* root;
    std::vector<Handle<Object>>* externals;  // null: plain description
    std::vector<Handle<Component>>* protos;  // unregistered types, copied by dynamic type
};

json DescribeObject(const SceneObject& o, DescribeContext& ctx) {
    WriteRefs refs(ctx.root, ctx.externals);
    json j = {{"name", o.Name()}, {"tag", o.Tag()}, {"layer", o.Layer()}, {"active", o.ActiveSelf()}};
    json t = json::object();
    FieldIo tio(FieldIo::Mode::Write, t, &refs);
    // The qualified call bypasses virtual dispatch, so only the base Transform's fields go here. A
    // derived transform also gets a component entry below, written by its own Fields.
    o.GetTransform()->Transform::Fields(tio);
    j["transform"] = t;
    json comps = json::array();
    for (Component* c : o.GetComponents()) {
        const bool isBaseTransform = c == o.GetTransform() && typeid(*c) == typeid(Transform);
        if (isBaseTransform) continue;
        json cj = {{"enabled", c->Enabled()}};
        std::string_view name = ComponentTypes::NameOf(*c);
        if (!name.empty()) {
            cj["type"] = std::string(name);
        } else if (ctx.protos) {
            // The size before the append is the new entry's index, so the first unregistered
            // component gets $proto 0.
            cj["$proto"] = ctx.protos->size();
            ctx.protos->emplace_back(c);
        } else {
            Log::Warning("describe: component on \"" + o.Name() + "\" has no registered type; left out");
            continue;
        }
        json fields = json::object();
        FieldIo io(FieldIo::Mode::Write, fields, &refs);
        c->Fields(io);
        cj["fields"] = fields;
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    json children = json::array();
    for (auto* child : o.Children()) children.push_back(DescribeObject(*child, ctx));
    j["children"] = std::move(children);
    return j;
}

// Work list of one build. It holds handles, so the second pass skips a target that was destroyed
// in the meantime.
struct BuildContext {
    const std::vector<Handle<Object>>* externals = nullptr;
    const std::vector<Handle<Component>>* protos = nullptr;
    struct Pending {
        Handle<Component> component;
        const json* fields;
    };
    std::vector<Pending> fields;
    struct PendingTransform {
        Handle<SceneObject> object;
        const json* data;
    };
    std::vector<PendingTransform> transforms;
    std::vector<std::unique_ptr<json>> keep;  // merged template entries, alive until fields are read
};

}  // namespace

class PrefabBuilder {
public:
    // {"template": "Prefabs/Car", ...}: the packaged template, with this entry's
    // name, tag, layer, active and transform over it and its components and
    // children added.
    static bool MergeTemplate(const json& d, const std::string& path, json& merged) {
        Prefab base = Resources::LoadTemplate(path);
        if (!base) {
            Log::Error("template: \"" + path + "\" not found");
            return false;
        }
        merged = base.Json();
        merged.erase("template");
        // Each key replaces the template's value whole: an entry's transform that lists one field
        // drops the template's other transform fields.
        for (const char* key : {"name", "tag", "layer", "active", "transform"})
            if (d.contains(key)) merged[key] = d[key];
        // Extras go after the template's own entries, whose positions therefore do not shift: two
        // template children plus one extra give three, with the extra at index 2.
        for (const char* key : {"components", "children"})
            if (auto extra = d.find(key); extra != d.end() && extra->is_array()) {
                if (!merged.contains(key) || !merged[key].is_array()) merged[key] = json::array();
                for (auto& e : *extra) merged[key].push_back(e);
            }
        if (merged.contains("template")) merged.erase("template");
        return true;
    }

    // First pass: creates the object and its subtree and queues field data unread. Returns null
    // when the entry is not a JSON object or its template is not found. active is handed back
    // rather than applied, because the caller decides when the object is switched on.
    static SceneObject* BuildTree(const json& d, SceneObject* parent, Scene* scene, BuildContext& ctx, bool& active) {
        if (!d.is_object()) {
            Log::Error("template: an object must be a JSON object");
            return nullptr;
        }
        if (auto use = d.find("template"); use != d.end() && use->is_string()) {
            json merged;
            if (!MergeTemplate(d, use->get<std::string>(), merged)) return nullptr;
            // Held by unique_ptr so the merged JSON keeps its address while keep grows; ctx.fields
            // and ctx.transforms point into it.
            ctx.keep.push_back(std::make_unique<json>(std::move(merged)));
            // merged has no template key left, so this call takes the ordinary path below.
            return BuildTree(*ctx.keep.back(), parent, scene, ctx, active);
        }
        active = d.value("active", true);
        SceneObject* o = SceneObject::CreateDormant(d.value("name", std::string("New Object")), parent, scene);
        o->SetTag(d.value("tag", std::string("Untagged")));
        o->SetLayer(d.value("layer", 0));
        if (auto comps = d.find("components"); comps != d.end() && comps->is_array()) {
            for (auto& cj : *comps) {
                std::unique_ptr<Component> made;
                std::string type = cj.value("type", std::string());
                if (!type.empty()) {
                    made = ComponentTypes::Create(type);
                    if (!made) Log::Error("template: unknown component type \"" + type + "\" on \"" + o->Name() + "\"");
                } else if (auto proto = cj.find("$proto"); proto != cj.end() && ctx.protos) {
                    std::size_t i = proto->get<std::size_t>();
                    if (i < ctx.protos->size())
                        if (Component* src = (*ctx.protos)[i].Get()) made = ComponentTypes::CreateSameType(*src);
                    if (!made) Log::Warning("instantiate: a component on \"" + o->Name() + "\" cannot be copied");
                }
                if (!made) continue;
                // Set before the component is attached, so Attach already sees the final value.
                made->enabled_ = cj.value("enabled", true);
                Component* c = nullptr;
                if (auto* t = dynamic_cast<Transform*>(made.get())) {
                    // t and made point at the same component; releasing made first leaves a single
                    // owner.
                    made.release();
                    c = o->ReplaceTransform(std::unique_ptr<Transform>(t));
                } else {
                    c = o->Attach(std::move(made));
                }
                if (auto f = cj.find("fields"); f != cj.end()) ctx.fields.push_back({Handle<Component>(c), &*f});
            }
        }
        // Queued by object, not by transform, because ReplaceTransform may have swapped the
        // transform; the second pass asks for the current one.
        if (auto t = d.find("transform"); t != d.end()) ctx.transforms.push_back({Handle<SceneObject>(o), &*t});
        if (auto children = d.find("children"); children != d.end() && children->is_array())
            for (auto& cd : *children) {
                bool childActive = true;
                SceneObject* child = BuildTree(cd, o, nullptr, ctx, childActive);
                if (child) {
                    child->activeSelf_ = childActive;
                    child->RefreshActiveInHierarchy();
                }
            }
        return o;
    }

    // Runs BuildTree, then the second pass. place gets the root after its stored data is read, so
    // a position it sets wins, and activation comes after that.
    static SceneObject* Build(const json& d, SceneObject* parent, Scene* scene, BuildContext& ctx,
                              const std::function<void(SceneObject*)>& place) {
        // Fields and place may run code that destroys objects; the guard keeps their memory until
        // the build returns, so root does not dangle.
        Loop::Guard guard(Loop::Current());
        bool active = true;
        SceneObject* root = BuildTree(d, parent, scene, ctx, active);
        if (!root) return nullptr;
        ReadRefs refs(root, ctx.externals);
        for (auto& p : ctx.transforms)
            if (SceneObject* o = p.object.Get()) {
                // FieldIo takes mutable JSON in both modes, hence the cast. Only base Transform
                // data is read here, matching how it was written; a derived transform's fields
                // follow in the next loop.
                FieldIo io(FieldIo::Mode::Read, const_cast<json&>(*p.data), &refs);
                o->GetTransform()->Transform::Fields(io);
            }
        for (auto& p : ctx.fields)
            if (Component* c = p.component.Get()) {
                FieldIo io(FieldIo::Mode::Read, const_cast<json&>(*p.fields), &refs);
                c->Fields(io);
            }
        if (place) place(root);
        root->SetActive(active);
        return root;
    }
};

const nlohmann::json& Prefab::Json() const {
    static const json empty = json::object();
    return data_ ? *data_ : empty;
}

SceneObject* Prefab::Build(const json& description, Transform* parent) {
    BuildContext ctx;
    return PrefabBuilder::Build(description, parent ? parent->Owner() : nullptr, nullptr, ctx, nullptr);
}

SceneObject* Prefab::Build(const json& description, Scene& scene) {
    BuildContext ctx;
    return PrefabBuilder::Build(description, nullptr, &scene, ctx, nullptr);
}

// Accepts a bare array, or an object holding one under "objects" or else "roots". Each entry is a
// separate build, so references resolve within one root's tree and cannot reach another, and an
// entry that fails does not stop the rest.
void Prefab::BuildScene(Scene& scene, const json& description) {
    const json* objects = nullptr;
    if (description.is_array()) objects = &description;
    else if (auto it = description.find("objects"); it != description.end()) objects = &*it;
    else if (auto r = description.find("roots"); r != description.end()) objects = &*r;
    if (!objects || !objects->is_array()) {
        Log::Error("scene description \"" + scene.Name() + "\" has no objects");
        return;
    }
    for (auto& o : *objects) Build(o, scene);
}

json Prefab::Describe(const SceneObject& root) {
    // With neither side table the result stands on its own: outside references become null and
    // unregistered components are left out.
    DescribeContext ctx{&root, nullptr, nullptr};
    return DescribeObject(root, ctx);
}

namespace {

// Clones through JSON, so a component carries over what its Fields writes. References leaving the
// tree point at the same outside objects in the clone, and unregistered components are recreated
// from the live originals through protos.
SceneObject* Copy(const SceneObject* original, Transform* parent, const std::function<void(SceneObject*)>& place) {
    if (!original || !original->IsAlive()) return nullptr;
    std::vector<Handle<Object>> externals;
    std::vector<Handle<Component>> protos;
    DescribeContext dctx{original, &externals, &protos};
    json d = DescribeObject(*original, dctx);
    d["name"] = original->Name() + "(Clone)";
    BuildContext ctx;
    ctx.externals = &externals;
    ctx.protos = &protos;
    Scene* scene = parent ? nullptr : SceneManager::GetActiveScene();
    return PrefabBuilder::Build(d, parent ? parent->Owner() : nullptr, scene, ctx, place);
}

SceneObject* CopyPrefab(const Prefab& prefab, Transform* parent, const std::function<void(SceneObject*)>& place) {
    if (!prefab) {
        Log::Error("instantiate: empty template");
        return nullptr;
    }
    // Works on a copy, since the rename must not reach the prefab's own JSON. No side tables are
    // passed, so a $ext reference reads as null here.
    json d = prefab.Json();
    d["name"] = d.value("name", std::string("New Object")) + "(Clone)";
    BuildContext ctx;
    return PrefabBuilder::Build(d, parent ? parent->Owner() : nullptr, nullptr, ctx, place);
}

}  // namespace

SceneObject* Instantiate(const SceneObject* original, Transform* parent) { return Copy(original, parent, nullptr); }

SceneObject* Instantiate(const SceneObject* original, const Vector3& position, const Quaternion& rotation,
                         Transform* parent) {
    // The lambda can capture by reference because Build calls it before Copy returns.
    return Copy(original, parent, [&](SceneObject* o) { o->GetTransform()->SetPositionAndRotation(position, rotation); });
}

SceneObject* Instantiate(const Prefab& prefab, Transform* parent) { return CopyPrefab(prefab, parent, nullptr); }

SceneObject* Instantiate(const Prefab& prefab, const Vector3& position, const Quaternion& rotation, Transform* parent) {
    return CopyPrefab(prefab, parent,
                      [&](SceneObject* o) { o->GetTransform()->SetPositionAndRotation(position, rotation); });
}

// Finds a component's counterpart by position: for the third component on the root's child 1, path
// is [1] and idx is 2. This relies on the copy having the same child and component order as the
// original; a missing object or an index out of range gives null.
Component* detail::MatchingComponent(const SceneObject* originalRoot, const Component* original, SceneObject* copyRoot) {
    if (!copyRoot || !original) return nullptr;
    std::vector<int> path;
    if (!PathTo(originalRoot, original->Owner(), path)) return nullptr;
    SceneObject* o = copyRoot;
    for (int i : path) o = o ? o->Child(i) : nullptr;
    if (!o) return nullptr;
    int idx = IndexOf(original->Owner(), original);
    auto list = o->GetComponents();
    return idx >= 0 && idx < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(idx)] : nullptr;
}

}  // namespace engine
