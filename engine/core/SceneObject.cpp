/*
 * Keeps the object tree of the scenes: creation, parenting, activation, components, destruction
 * and searches. An object is owned by its parent's child list or its scene's root list, and moves
 * when DetachFromOwner gives out the owning pointer and AttachTo puts it elsewhere. Both refresh
 * the kept active flags and step the structure version. Callbacks can change the tree under a
 * running walk, so PropagateActive and DestroyNow gather handles first and look each one up again
 * before calling its component. What is taken down goes to the loop's Bury when there is a loop.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/app/Log.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Loop.h"
#include "engine/core/SafeCall.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Timers.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Starts at 1, so a cache whose stored version begins at 0 is out of date at its first compare.
std::uint64_t g_structureVersion = 1;
}

std::uint64_t SceneObject::StructureVersion() { return g_structureVersion; }
void SceneObject::StructureChanged() { ++g_structureVersion; }

// The Transform goes in first and so holds slot 0, which ReplaceTransform relies on. The object is
// in no owner's list yet; the caller has to pass it to AttachTo.
SceneObject::SceneObject(std::string name, Scene* scene) : scene_(scene) {
    Object::SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    t->owner_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
    ComponentClass::Of<Transform>();  // no per-frame hooks: the loop's phases skip it
    Loop::Current().Register(transform_);
}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    if (parent && parent->Owner()) {
        SceneObject* p = parent->Owner();
        auto made = std::make_unique<SceneObject>(std::move(name), p->scene_);
        SceneObject* raw = made.get();
        raw->AttachTo(p, p->scene_, std::move(made));
        // A new object starts with both flags on, and AttachTo turns the kept one off under an
        // inactive parent. In that case the Transform wakes later, when the parent is switched on.
        if (raw->ActiveInHierarchy()) raw->PropagateActive(true);
        return raw;
    }
    Scene* scene = SceneManager::GetActiveScene();
    // CreateScene also makes "Main" the active scene here, so later objects land in the same one.
    if (!scene) scene = SceneManager::CreateScene("Main");
    return Create(std::move(name), *scene);
}

SceneObject* SceneObject::Create(std::string name, Scene& scene) {
    auto made = std::make_unique<SceneObject>(std::move(name), &scene);
    SceneObject* raw = made.get();
    raw->AttachTo(nullptr, &scene, std::move(made));
    if (raw->ActiveInHierarchy()) raw->PropagateActive(true);
    return raw;
}

void SceneObject::RefreshActiveInHierarchy() {
    // Say A is off with children B (own flag on) and C (own flag off). Switching A on turns the
    // kept flag on for A and B, while C stays off and the walk stops there.
    const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // its subtree already agrees with it
    activeInHierarchy_ = now;
    for (auto& child : children_) child->RefreshActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool was = ActiveInHierarchy();
    activeSelf_ = active;
    RefreshActiveInHierarchy();
    const bool now = ActiveInHierarchy();
    // The whole subtree's flags are settled before the first callback runs. Under an inactive
    // parent the own flag changes but the result does not, so no callback runs.
    if (was != now) PropagateActive(now);
}

void SceneObject::PropagateActive(bool nowActive) {
    Loop& loop = Loop::Current();
    Loop::Guard guard(loop);
    std::vector<Handle<Component>> list;
    // Children with their own flag off are left out with all below them: they were inactive before
    // the change and still are.
    std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
        for (auto& c : o->components_) list.emplace_back(c.get());
        for (auto& child : o->children_)
            if (child->activeSelf_) collect(child.get());
    };
    collect(this);
    for (auto& h : list) {
        Component* c = h.Get();
        if (!c || c->destroying_ || !c->owner_ || c->owner_->destroying_) continue;
        if (c->owner_->ActiveInHierarchy() != nowActive) continue;  // changed again by a callback
        if (nowActive) {
            // Awake runs once, at the first activation, even for a disabled component. It may
            // itself enable, disable or destroy the component, so the next line tests all of that
            // afresh.
            if (!c->awoken_) c->DoAwake();
            if (c->enabled_ && !c->onEnabled_ && c->IsAlive() && !c->destroying_) c->DoEnable();
        } else {
            if (c->onEnabled_) c->DoDisable();
            // Outside the test above, so routines also stop for a component that was not enabled.
            loop.StopRoutinesOf(c);
        }
    }
}

SceneObject* SceneObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)].get();
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

bool SceneObject::Visit(const std::function<bool(SceneObject*)>& fn, bool includeInactive) {
    // Only the own flag is tested, so a start object below an inactive parent is still visited;
    // searches that care check ActiveInHierarchy too. Returning true skips this subtree but lets
    // the siblings go on.
    if (!includeInactive && !activeSelf_) return true;
    if (!fn(this)) return false;
    // Goes by index and reads the size each time, so children appended by fn do not break the loop
    // and are visited too.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]->Visit(fn, includeInactive)) return false;
    return true;
}

// Goes down before it goes across: with children "a" (holding an "x") and "x", a search for "x"
// gives the one inside "a".
SceneObject* SceneObject::FindDescendant(std::string_view name, bool includeInactive) const {
    for (auto& c : children_) {
        if (!includeInactive && !c->activeSelf_) continue;
        if (c->Name() == name) return c.get();
        if (auto* d = c->FindDescendant(name, includeInactive)) return d;
    }
    return nullptr;
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    StructureChanged();
    Loop& loop = Loop::Current();
    Loop::Guard guard(loop);
    loop.Register(c);
    // On an inactive object the component is only listed; PropagateActive wakes it when the object
    // is switched on.
    if (ActiveInHierarchy()) {
        c->DoAwake();
        if (c->enabled_ && !c->onEnabled_ && c->IsAlive() && !c->destroying_) c->DoEnable();
    }
    return c;
}

// Swaps the Transform in place, since an object has one and it must stay in slot 0. Local
// position, rotation and scale carry over; the old one's other state does not.
Transform* SceneObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = transform_;
    t->localPosition_ = old->localPosition_;
    t->localRotation_ = old->localRotation_;
    t->localScale_ = old->localScale_;
    Transform* raw = t.get();
    Loop& loop = Loop::Current();
    Loop::Guard guard(loop);
    // The old transform goes without callbacks' side effects on the object.
    old->destroying_ = true;
    if (old->onEnabled_) old->DoDisable();
    loop.Unregister(old);
    old->MarkDead();
    std::unique_ptr<Object> dead = std::move(components_[0]);
    components_[0].reset();
    // The old Transform is still read below for its parent, so this counts on buried objects
    // outliving the function.
    loop.Bury(std::move(dead));
    raw->owner_ = this;
    components_[0] = std::move(t);
    transform_ = raw;
    // The children's kept values were made through the old one: its fresh stamp redoes them.
    raw->parent_ = old->parent_;
    // Children hold a plain pointer to their parent's Transform, which would otherwise still lead
    // to the old one.
    for (auto& child : children_)
        if (child->transform_) child->transform_->parent_ = raw;
    StructureChanged();
    loop.Register(raw);
    if (ActiveInHierarchy()) {
        raw->DoAwake();
        if (raw->enabled_) raw->DoEnable();
    }
    return raw;
}

Component* SceneObject::AddComponent(std::string_view typeName) {
    auto made = ComponentTypes::Create(typeName);
    if (!made) {
        Log::Error("AddComponent: unknown component type \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    if (auto* t = dynamic_cast<Transform*>(made.get())) {
        // Ownership moves from a Component pointer to a Transform pointer; without the release
        // both would delete the object.
        made.release();
        return ReplaceTransform(std::unique_ptr<Transform>(t));
    }
    return Attach(std::move(made));
}

// Components being destroyed are passed over, so GetOrAddComponent adds a new one instead of
// returning one on its way out.
Component* SceneObject::GetComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->destroying_ && ComponentTypes::Is(c.get(), typeName)) return c.get();
    return nullptr;
}

Component* SceneObject::GetOrAddComponent(std::string_view typeName) {
    if (auto* c = GetComponent(typeName)) return c;
    return AddComponent(typeName);
}

std::vector<Component*> SceneObject::GetComponents() const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (!c->destroying_) out.push_back(c.get());
    return out;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

// The caller receives ownership, and dropping the result deletes the object. Null means it was not
// in its owner's list and nothing was changed. scene_ keeps its old value until AttachTo sets it.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    std::unique_ptr<SceneObject> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    // With no parent the kept flag falls back to the own flag. Only flags change here and in
    // AttachTo; running callbacks is left to the caller.
    RefreshActiveInHierarchy();
    if (transform_) {
        transform_->parent_ = nullptr;
        transform_->worldKept_ = false;
    }
    StructureChanged();
    return self;
}

void SceneObject::AttachTo(SceneObject* parent, Scene* scene, std::unique_ptr<SceneObject> self, int index) {
    parent_ = parent;
    SetSceneRecursive(scene);
    auto& list = parent ? parent->children_ : scene->roots_;
    // An index out of range, such as the default -1, means the end: among 3 siblings, 1 puts the
    // object second and 7 becomes 3.
    if (index < 0 || index > static_cast<int>(list.size())) index = static_cast<int>(list.size());
    list.insert(list.begin() + index, std::move(self));
    RefreshActiveInHierarchy();
    if (transform_) {
        transform_->parent_ = parent ? parent->transform_ : nullptr;
        transform_->worldKept_ = false;
    }
    StructureChanged();
}

// Takes down the whole subtree in passes: flag, disable, OnDestroy, mark components dead, mark
// objects dead, detach. Each pass finishes for all before the next begins, so an OnDestroy can
// still reach the other components of the tree.
void SceneObject::DestroyNow() {
    if (!IsAlive() || destroying_) return;
    Loop* loop = Loop::CurrentOrNull();
    std::vector<Handle<SceneObject>> objects;
    std::vector<Handle<Component>> comps;
    std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
        objects.emplace_back(o);
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& child : o->children_) collect(child.get());
    };
    collect(this);
    // Set before any callback runs: a callback that destroys an object of this tree again returns
    // at once, and PropagateActive passes over its components.
    for (auto& h : objects) h->destroying_ = true;
    StructureChanged();
    for (auto& h : comps)
        if (Component* c = h.Get(); c && c->onEnabled_) c->DoDisable();
    // A component that was never awoken, for example on an object that was never active, gets no
    // OnDestroy.
    for (auto& h : comps)
        if (Component* c = h.Get(); c && c->awoken_ && !c->destroying_)
            SafeCall(c, "OnDestroy", [&] { c->OnDestroy(); });
    for (auto& h : comps) {
        Component* c = h.Get();
        if (!c) continue;
        c->destroying_ = true;
        if (loop) {
            loop->StopRoutinesOf(c);
            loop->Unregister(c);
        }
        Timers::StopAll(c);
        c->MarkDead();
    }
    for (auto& h : objects) {
        SceneObject* o = h.Get();
        if (!o) continue;
        if (loop) loop->StopRoutinesOf(o);
        Timers::StopAll(o);
    }
    for (auto& h : objects)
        if (SceneObject* o = h.Get()) o->MarkDead();
    // Only the top object is detached; its descendants go along in its child lists. Without a
    // loop, self is freed on return.
    auto self = DetachFromOwner();
    if (self && loop) loop->Bury(std::move(self));
}

// ---------------------------------------------------------------- finding

namespace {

std::vector<Scene*> LoadedScenes() {
    std::vector<Scene*> out;
    for (int i = 0; i < SceneManager::SceneCount(); ++i)
        if (Scene* s = SceneManager::GetSceneAt(i); s && s->IsLoaded()) out.push_back(s);
    return out;
}

bool Usable(const SceneObject* o, bool includeInactive) {
    return o->IsAlive() && (includeInactive || o->ActiveInHierarchy());
}

}  // namespace

// A plain name is matched at any depth, a path only from the roots. "/a" therefore finds just a
// root "a", while "a/b" splits into first "a" and rest "b". When the rest does not lead to a
// usable object, the next root of the same name is tried.
SceneObject* SceneObject::Find(std::string_view name, bool includeInactive) {
    if (name.find('/') != std::string_view::npos) {
        bool rootOnly = name.front() == '/';
        if (rootOnly) name.remove_prefix(1);
        auto slash = name.find('/');
        std::string_view first = name.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
        for (Scene* s : LoadedScenes())
            for (auto* root : s->GetRootObjects()) {
                if (root->Name() != first || !Usable(root, includeInactive)) continue;
                if (rest.empty()) return root;
                Transform* t = root->GetTransform()->Find(rest);
                if (t && Usable(t->Owner(), includeInactive)) return t->Owner();
            }
        return nullptr;
    }
    SceneObject* found = nullptr;
    for (Scene* s : LoadedScenes())
        for (auto* root : s->GetRootObjects()) {
            // Setting found also ends the walk, since fn returns false from then on.
            root->Visit(
                [&](SceneObject* o) {
                    if (o->Name() == name && Usable(o, includeInactive)) found = o;
                    return found == nullptr;
                },
                includeInactive);
            if (found) return found;
        }
    return nullptr;
}

std::vector<SceneObject*> SceneObject::FindObjectsWithTag(std::string_view tag, bool includeInactive) {
    std::vector<SceneObject*> out;
    for (Scene* s : LoadedScenes())
        for (auto* root : s->GetRootObjects())
            root->Visit(
                [&](SceneObject* o) {
                    if (o->tag_ == tag && Usable(o, includeInactive)) out.push_back(o);
                    return true;
                },
                includeInactive);
    return out;
}

// Gathers every match and takes the first in scene order, so it costs a full walk even when the
// first object fits.
SceneObject* SceneObject::FindWithTag(std::string_view tag, bool includeInactive) {
    auto all = FindObjectsWithTag(tag, includeInactive);
    return all.empty() ? nullptr : all.front();
}

std::vector<Component*> FindComponents(const std::function<bool(Component*)>& match, bool includeInactive,
                                       bool firstOnly) {
    std::vector<Component*> out;
    for (Scene* s : LoadedScenes())
        for (auto* root : s->GetRootObjects()) {
            bool more = root->Visit(
                [&](SceneObject* o) {
                    if (!Usable(o, includeInactive)) return true;
                    // ForEachComponent cannot be left early, so after a firstOnly match stop turns
                    // the remaining calls into no-ops. It then ends Visit, and through more the
                    // whole search.
                    bool stop = false;
                    o->ForEachComponent([&](Component* c) {
                        if (stop || !match(c)) return;
                        out.push_back(c);
                        stop = firstOnly;
                    });
                    return !stop;
                },
                includeInactive);
            if (!more) return out;
        }
    return out;
}

Component* FindObjectOfType(std::string_view typeName, bool includeInactive) {
    auto v = FindComponents([&](Component* c) { return ComponentTypes::Is(c, typeName); }, includeInactive, true);
    return v.empty() ? nullptr : v.front();
}

}  // namespace engine

namespace engine {

SceneObject* SceneObject::CreateDormant(std::string name, SceneObject* parent, Scene* scene) {
    // The parent's scene wins over the argument, which keeps a child in the same scene as its
    // parent.
    if (parent) scene = parent->scene_;
    if (!scene) scene = SceneManager::GetActiveScene();
    if (!scene) scene = SceneManager::CreateScene("Main");
    auto made = std::make_unique<SceneObject>(std::move(name), scene);
    SceneObject* raw = made.get();
    // Both flags are cleared before AttachTo, so its refresh finds nothing to change, and
    // PropagateActive is not called. A later SetActive(true) then counts as a real change and
    // wakes the finished subtree in one go, if the parent is active.
    raw->activeSelf_ = false;
    raw->activeInHierarchy_ = false;
    raw->AttachTo(parent, scene, std::move(made));
    return raw;
}

}  // namespace engine
