/*
 * Turns a scene name into a loaded scene and takes scenes down again. Builders and sources sit in
 * one process-wide registry, while the scene list, the active scene and the queued loads belong to
 * the current Loop. A load finds its builder, unloads the old scenes when single, lists the new
 * scene, makes it active while the builder fills it, and then tells the listeners. Async requests
 * only join a queue, which the loop later works off through the same load and unload calls.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <map>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Prefab.h"
#include "engine/core/SafeCall.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

struct Registrations {
    // The transparent std::less<> lets find take a string_view without building a std::string.
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::vector<std::pair<int, std::function<std::optional<SceneManager::Builder>(std::string_view)>>> sources;
    int lastSourceId = 0;
};

Registrations& Reg() {
    static Registrations r;
    return r;
}

// Registered builders win over sources, and the first source that gives a builder ends the search.
// The builder is returned as a copy, so it stays valid when its registration is replaced or
// cleared while it runs.
std::optional<SceneManager::Builder> FindBuilder(std::string_view name) {
    auto& r = Reg();
    if (auto it = r.builders.find(name); it != r.builders.end()) return it->second;
    auto sources = r.sources;  // a source may register more while asked
    for (auto& [id, source] : sources)
        if (source)
            if (auto b = source(name)) return b;
    return std::nullopt;
}

}  // namespace

void SceneManager::RegisterBuilder(std::string name, Builder builder) {
    Reg().builders.insert_or_assign(std::move(name), std::move(builder));
}

void SceneManager::RegisterDescription(std::string name, nlohmann::json description) {
    RegisterBuilder(std::move(name), [d = std::move(description)](Scene& scene) { Prefab::BuildScene(scene, d); });
}

int SceneManager::AddSceneSource(std::function<std::optional<Builder>(std::string_view)> source) {
    auto& r = Reg();
    // The first id is 1. ClearRegistrations leaves the counter alone, so an old id does not come
    // to mean a newer source.
    r.sources.emplace_back(++r.lastSourceId, std::move(source));
    return r.lastSourceId;
}

void SceneManager::RemoveSceneSource(int id) {
    std::erase_if(Reg().sources, [&](auto& s) { return s.first == id; });
}

void SceneManager::ClearRegistrations() {
    Reg().builders.clear();
    Reg().sources.clear();
}

bool SceneManager::CanLoad(std::string_view name) { return FindBuilder(name).has_value(); }

Scene* SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    auto builder = FindBuilder(name);
    // Checked before anything is unloaded: an unknown name leaves the current scenes as they are.
    if (!builder) {
        Log::Error("scene load: no scene named \"" + std::string(name) + "\"");
        return nullptr;
    }
    Loop& loop = Loop::Current();
    Loop::Guard guard(loop);
    if (mode == LoadSceneMode::Single) {
        // Gathered first because UnloadScene erases from scenes_, which would break a loop running
        // over that list.
        std::vector<Scene*> old;
        for (auto& s : loop.scenes_)
            if (s.get() != loop.dontDestroyScene_) old.push_back(s.get());
        for (Scene* s : old) UnloadScene(s);
    }
    auto made = std::make_unique<Scene>(std::string(name));
    Scene* scene = made.get();
    loop.scenes_.push_back(std::move(made));
    if (mode == LoadSceneMode::Single || !loop.activeScene_) loop.activeScene_ = scene;
    // Objects a builder creates without naming a scene land in this one.
    Scene* previousActive = loop.activeScene_;
    loop.activeScene_ = scene;
    // A builder that throws is logged and the load goes on, so the scene stays with whatever was
    // built up to then.
    SafeCall(scene, "scene builder", [&] { (*builder)(*scene); });
    // An additive load hands the active role back. When no scene was active before, previousActive
    // is the new scene itself and nothing changes.
    if (mode == LoadSceneMode::Additive && previousActive && previousActive->IsAlive()) loop.activeScene_ = previousActive;
    // The builder may have unloaded its own scene, and then no loaded event is sent. Listeners can
    // do the same, which is why the return checks again.
    if (!scene->IsAlive()) return nullptr;
    loop.sceneLoaded_.Invoke(scene, mode);
    return scene->IsAlive() ? scene : nullptr;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string name, LoadSceneMode mode) {
    auto op = AsyncOperation::Create();
    Loop::Current().pendingLoads_.push_back({std::move(name), mode, op, false});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string name) {
    auto op = AsyncOperation::Create();
    // The final true marks an unload; the mode is only a filler there, as the unload branch does
    // not read it.
    Loop::Current().pendingLoads_.push_back({std::move(name), LoadSceneMode::Additive, op, true});
    return op;
}

// Loads and unloads share one queue and run in the order asked, so an unload behind a held load
// waits as well.
void Loop::ProcessPendingLoads() {
    // Loads queued while these run wait for the next frame.
    for (std::size_t budget = pendingLoads_.size(); budget > 0 && !pendingLoads_.empty(); --budget) {
        if (!pendingLoads_.front().unload) {
            auto& op = *pendingLoads_.front().op;
            if (op.Progress() < 0.9f) op.SetProgress(0.9f);
            if (!op.AllowSceneActivation()) return;  // held: later loads wait behind it
        }
        // Taken off first: builders and listeners may queue more loads.
        PendingLoad p = std::move(pendingLoads_.front());
        pendingLoads_.erase(pendingLoads_.begin());
        if (p.unload) {
            SceneManager::UnloadScene(p.name);
        } else if (!SceneManager::LoadScene(p.name, p.mode)) {
            Log::Error("scene load: \"" + p.name + "\" failed in the background");
        }
        // Completed even when the load or unload failed, so code waiting on the operation does not
        // hang; a failed load shows only in the log.
        p.op->Complete();
    }
}

bool SceneManager::UnloadScene(std::string_view name) { return UnloadScene(GetSceneByName(name)); }

bool SceneManager::UnloadScene(Scene* scene) {
    Loop* loop = Loop::CurrentOrNull();
    if (!loop || !scene || !scene->IsAlive()) return false;
    Loop::Guard guard(*loop);
    auto it = std::find_if(loop->scenes_.begin(), loop->scenes_.end(), [&](auto& s) { return s.get() == scene; });
    if (it == loop->scenes_.end()) return false;
    scene->DestroyAllObjects();
    // Searched again: component callbacks run by DestroyAllObjects may have added or removed
    // scenes, which invalidates the iterator, or unloaded this very scene.
    it = std::find_if(loop->scenes_.begin(), loop->scenes_.end(), [&](auto& s) { return s.get() == scene; });
    if (it == loop->scenes_.end()) return false;
    std::unique_ptr<Scene> owned = std::move(*it);
    loop->scenes_.erase(it);
    owned->loaded_ = false;
    if (loop->dontDestroyScene_ == scene) loop->dontDestroyScene_ = nullptr;
    if (loop->activeScene_ == scene) {
        // The first remaining scene in list order takes over, passing over the keep-across-loads
        // one. With no other scene left the active scene is null.
        loop->activeScene_ = nullptr;
        for (auto& s : loop->scenes_)
            if (s.get() != loop->dontDestroyScene_) {
                loop->activeScene_ = s.get();
                break;
            }
    }
    // Listeners get a scene that is empty and off the list but not yet marked dead; owned keeps
    // the pointer valid during the call.
    loop->sceneUnloaded_.Invoke(scene);
    owned->MarkDead();
    loop->Bury(std::move(owned));
    return true;
}

Scene* SceneManager::CreateScene(std::string name) {
    Loop& loop = Loop::Current();
    auto made = std::make_unique<Scene>(std::move(name));
    Scene* s = made.get();
    loop.scenes_.push_back(std::move(made));
    // Takes the active role only when it is free, and unlike LoadScene sends no loaded event.
    if (!loop.activeScene_) loop.activeScene_ = s;
    return s;
}

Scene* SceneManager::GetActiveScene() { return Loop::Current().activeScene_; }

bool SceneManager::SetActiveScene(Scene* scene) {
    Loop& loop = Loop::Current();
    // The keep-across-loads scene is refused, because objects created without a scene go to the
    // active one and would then outlive single loads.
    if (!scene || !scene->IsLoaded() || scene == loop.dontDestroyScene_) return false;
    loop.activeScene_ = scene;
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : Loop::Current().scenes_)
        if (s->Name() == name) return s.get();
    return nullptr;
}

int SceneManager::SceneCount() { return static_cast<int>(Loop::Current().scenes_.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& list = Loop::Current().scenes_;
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

void SceneManager::DontDestroyOnLoad(SceneObject* object) {
    if (!object || !object->IsAlive()) return;
    // Works on the topmost ancestor: passing a child keeps the whole tree it belongs to, not the
    // child alone.
    SceneObject* root = object->GetTransform()->Root()->Owner();
    Loop& loop = Loop::Current();
    Scene* keep = loop.DontDestroyScene();
    if (root->GetScene() == keep) return;
    // Between the two calls self is the only owner. AttachTo then points the whole subtree at the
    // new scene.
    auto self = root->DetachFromOwner();
    if (self) root->AttachTo(nullptr, keep, std::move(self));
}

Event<Scene*, LoadSceneMode>& SceneManager::SceneLoaded() { return Loop::Current().sceneLoaded_; }
Event<Scene*>& SceneManager::SceneUnloaded() { return Loop::Current().sceneUnloaded_; }

}  // namespace engine
