#pragma once
// Opens scenes additively on top of the current one, with "key=value&..."
// parameters, and goes back again. The scene below stays loaded with its
// roots deactivated and its audio listener and UI event system off, so only
// the top scene is live. Call Init once before the first Open.
//
//   auto* scenes = SceneManager::Instance();
//   scenes->Init();
//   scenes->Open("Exam", "id=7&mode=exam");   // the exam scene reads GetParams("id")
//   scenes->BackScene();
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "foundation/SceneSingleton.h"

namespace qorvi::Manager {

class SceneManager : public qorvi::Common::SceneSingleton<SceneManager> {
public:
    using Params = std::map<std::string, std::string>;

    // Records the active scene as the initial one and listens to scene loads.
    void Init();
    void Open(const std::string& sceneName, const std::string& paramsUrl);
    void Open(const std::string& sceneName, const Params& paramsDict);
    // Loads the scene in place of every loaded one; the stacks stay as they are.
    void OpenSceneDirectly(const std::string& sceneName);
    // Closes the top scene. With one scene opened it returns to the initial
    // scene; with none it only logs.
    void BackScene();
    std::optional<std::string> GetParams(const std::string& key) const;
    const Params& CurrentParamsDict() const;
    engine::Scene* GetCurrentScene() const;
    engine::Scene* GetLastScene() const;

    void DisableSceneSystem(engine::Scene* scene);
    void DisableScene(engine::Scene* scene);
    void EnableScene(engine::Scene* scene);
    engine::Routine LoadSceneAsyncCoroutine(std::string sceneName, engine::Handle<engine::Scene> lastScene);
    void SceneManager_secneLoaded(engine::Scene* scene, engine::LoadSceneMode mode);

    // "a=1&b=x y" -> {a: 1, b: x y}; a repeated key keeps its last value (warned).
    static Params ParseParamsUrl(const std::string& paramsUrl);

    // Scenes opened since Init, the newest last.
    int LoadedSceneCount() const { return static_cast<int>(_loadedSceneStack.size()); }

    void OnDestroy() override;

private:
    void SetSceneSystems(engine::Scene* scene, bool on);

    std::vector<Params> _sceneParamsStack;
    std::vector<engine::Handle<engine::Scene>> _loadedSceneStack;
    Params _currentParamsDict;
    engine::Handle<engine::Scene> _initScene;
    engine::Handle<engine::Scene> _lastScene;
    engine::Handle<engine::Scene> _cureentScene;

    int loadedListener_ = 0;
    std::shared_ptr<engine::AsyncOperation> loading_;
};

}  // namespace qorvi::Manager
