/*
 * Runs a stack of additively loaded scenes. Open notes the scene below and the parameters, then
 * starts a load whose activation is held back until the routine releases it. The listener
 * registered by Init then deactivates the scene below and pushes the new one, and BackScene pops
 * it and revives what lies beneath. Without Init nothing reaches the scene stack, so BackScene
 * would find it empty. One pending load at a time is assumed, since _lastScene and loading_ each
 * describe a single request.
 */
#include "managers/SceneManager.h"

#include <regex>

#include "engine/app/Log.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"

namespace qorvi::Manager {
namespace {

bool IsValid(engine::Scene* scene) { return scene && scene->IsLoaded(); }

}  // namespace

SceneManager::Params SceneManager::ParseParamsUrl(const std::string& paramsUrl) {
    Params params;
    if (paramsUrl.empty()) return params;
    // Group 2 is the key and group 3 the value, which runs to the next "&". So "a=b=c" gives a the
    // value "b=c", and in "a=&b=2" only b is stored because a value needs at least one character.
    // Nothing is percent-decoded.
    static const std::regex pattern(R"((^|&)?(\w+)=([^&]+)(&|$)?)", std::regex::icase | std::regex::ECMAScript);
    for (auto it = std::sregex_iterator(paramsUrl.begin(), paramsUrl.end(), pattern); it != std::sregex_iterator();
         ++it) {
        std::string key = (*it)[2].str();
        std::string value = (*it)[3].str();
        if (params.contains(key)) engine::Log::Warning("SceneManager: repeated parameter " + key + ", last value kept");
        params[key] = value;
    }
    return params;
}

// A repeated call records the active scene anew but keeps the one listener, as a non-zero id means
// it is registered. The weak handle lets the callback do nothing once this object is gone.
void SceneManager::Init() {
    _initScene = engine::SceneManager::GetActiveScene();
    if (loadedListener_ == 0)
        loadedListener_ = engine::SceneManager::SceneLoaded().Add(
            [self = engine::Weak(this)](engine::Scene* scene, engine::LoadSceneMode mode) {
                if (auto* s = self.Get()) s->SceneManager_secneLoaded(scene, mode);
            });
}

void SceneManager::OnDestroy() {
    if (loadedListener_ != 0) engine::SceneManager::SceneLoaded().Remove(loadedListener_);
    loadedListener_ = 0;
}

void SceneManager::Open(const std::string& sceneName, const std::string& paramsUrl) {
    Open(sceneName, ParseParamsUrl(paramsUrl));
}

void SceneManager::Open(const std::string& sceneName, const Params& paramsDict) {
    engine::Log::Info("Open Scene : " + sceneName);
    if (!engine::SceneManager::CanLoad(sceneName)) {
        engine::Log::Error("Don't build this scene : " + sceneName);
        return;
    }
    engine::Scene* last = GetLastScene();
    // A request made while another load is pending is dropped without a log entry, before any
    // state changes.
    if ((last && !last->IsLoaded()) || (loading_ && !loading_->IsDone())) return;
    _lastScene = last;
    _currentParamsDict = paramsDict;
    // Audio listener and event system go off at once, while the roots of the scene below stay
    // active until the new scene has loaded.
    DisableSceneSystem(last);
    // Pushed before the load starts, so GetParams already answers for the new scene when its
    // objects first run.
    _sceneParamsStack.push_back(paramsDict);
    loading_ = engine::SceneManager::LoadSceneAsync(sceneName, engine::LoadSceneMode::Additive);
    loading_->SetAllowSceneActivation(false);
    // This object usually sits in the scene below, which is deactivated once
    // the new scene is in: the routine must not depend on it staying active.
    engine::Routines::Start(LoadSceneAsyncCoroutine(sceneName, _lastScene), nullptr);
}

// The name is taken by value because the routine outlives the call to Open that starts it.
engine::Routine SceneManager::LoadSceneAsyncCoroutine(std::string sceneName, engine::Handle<engine::Scene>) {
    std::shared_ptr<engine::AsyncOperation> op = loading_;  // read before the first wait; `this` is not used after
    if (!op) co_return;
    for (;;) {
        co_await engine::EndOfFrame();
        // Activation was switched off in Open, so the load is released here, once it reports at
        // least 0.9.
        if (op->Progress() >= 0.9f) {
            op->SetAllowSceneActivation(true);
            break;
        }
    }
    co_await engine::EndOfFrame();
    engine::Log::Info("LoadSceneAsyncCoroutine " + sceneName + " isDone");
}

void SceneManager::OpenSceneDirectly(const std::string& sceneName) {
    engine::SceneManager::LoadSceneAsync(sceneName, engine::LoadSceneMode::Single);
}

// With A and B opened, the first call pops B and revives A, and the second pops A and revives the
// scene of Init. In both cases the scene to return to is made active before the popped one is
// unloaded, and its objects are enabled last.
void SceneManager::BackScene() {
    if (_loadedSceneStack.empty()) {
        engine::Log::Warning("SceneManager: BackScene with no opened scene");
        return;
    }
    engine::Scene* popped = _loadedSceneStack.back().Get();
    _loadedSceneStack.pop_back();
    if (_loadedSceneStack.empty()) {
        // The last opened scene goes: the scene of Init comes back.
        engine::Scene* init = _initScene.Get();
        if (IsValid(init)) engine::SceneManager::SetActiveScene(init);
        if (popped) engine::SceneManager::UnloadSceneAsync(popped->Name());
        if (IsValid(init))
            EnableScene(init);
        else
            engine::Log::Error(std::string(init ? init->Name() : "") + " is not valid Scene !!!!!!!!");
        return;
    }
    engine::Scene* top = _loadedSceneStack.back().Get();
    if (IsValid(top)) engine::SceneManager::SetActiveScene(top);
    if (popped) engine::SceneManager::UnloadSceneAsync(popped->Name());
    if (IsValid(top)) {
        EnableScene(top);
    } else {
        engine::Log::Error(std::string(top ? top->Name() : "") + " is not valid Scene !!!!!!!!");
    }
    // This scene is not a place to stop at, so it is closed as well: from A, LoadResourceScene, C
    // one call ends at A. Each nested call pops one entry, so the recursion ends.
    if (top && top->Name() == "LoadResourceScene") BackScene();
}

std::optional<std::string> SceneManager::GetParams(const std::string& key) const {
    const Params& params = CurrentParamsDict();
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    return it->second;
}

// The reference may point into the parameter stack, which a later Open can reallocate; copy the
// map if it must outlive that.
const SceneManager::Params& SceneManager::CurrentParamsDict() const {
    return _sceneParamsStack.empty() ? _currentParamsDict : _sceneParamsStack.back();
}

// The active scene stands in when nothing is stacked or the top scene no longer exists.
engine::Scene* SceneManager::GetCurrentScene() const {
    if (!_loadedSceneStack.empty())
        if (auto* top = _loadedSceneStack.back().Get()) return top;
    return engine::SceneManager::GetActiveScene();
}

// Takes the highest index: with 3 scenes loaded or loading, that is index 2.
engine::Scene* SceneManager::GetLastScene() const {
    int count = engine::SceneManager::SceneCount();
    return count > 0 ? engine::SceneManager::GetSceneAt(count - 1) : nullptr;
}

// Only the root objects are asked for the two components, so a listener or event system has to sit
// on a root to be switched.
void SceneManager::SetSceneSystems(engine::Scene* scene, bool on) {
    if (!scene) return;
    for (engine::SceneObject* root : scene->GetRootObjects()) {
        if (auto* listener = root->GetComponent<engine::AudioListener>()) listener->SetEnabled(on);
        if (auto* events = root->GetComponent<engine::EventSystem>()) events->SetEnabled(on);
    }
}

void SceneManager::DisableSceneSystem(engine::Scene* scene) { SetSceneSystems(scene, false); }

void SceneManager::DisableScene(engine::Scene* scene) {
    if (!IsValid(scene)) return;
    for (engine::SceneObject* root : scene->GetRootObjects()) root->SetActive(false);
    engine::Log::Info("=================DisableScene " + scene->Name());
}

// Undoes both DisableScene and DisableSceneSystem. No earlier state is remembered, so a root that
// was inactive before also becomes active.
void SceneManager::EnableScene(engine::Scene* scene) {
    if (!scene) return;
    for (engine::SceneObject* root : scene->GetRootObjects()) root->SetActive(true);
    SetSceneSystems(scene, true);
    engine::Log::Info("=================EnableScene " + scene->Name());
}

// The scene below is deactivated before the new one becomes active. _lastScene was set by Open and
// may be gone by now, which DisableScene accepts as null.
void SceneManager::SceneManager_secneLoaded(engine::Scene* scene, engine::LoadSceneMode) {
    if (!scene) return;
    DisableScene(_lastScene.Get());
    _cureentScene = scene;
    _loadedSceneStack.push_back(scene);
    engine::SceneManager::SetActiveScene(scene);
    engine::Log::Info("SceneManager_secneLoaded [" + scene->Name() + "] Loaded. ");
}

}  // namespace qorvi::Manager
