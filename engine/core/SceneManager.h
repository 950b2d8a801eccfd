#pragma once
// Named scenes: made by registered builders (a function that fills a Scene)
// or from scene descriptions (JSON, see Template.h for the object format).
// Load by name, single or additive; background loads report through an
// AsyncOperation whose progress holds at 0.9 until scene activation is allowed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Event.h"

namespace engine {

class Scene;
class SceneObject;

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    // Registered for the whole process; a later registration replaces one by the same name.
    static void RegisterBuilder(std::string name, Builder builder);
    // {"name": "...", "objects": [ <object> ... ]}
    static void RegisterDescription(std::string name, nlohmann::json description);
    // Asked (in order added) for a scene no builder or description knows;
    // returns a builder or nothing. Content packages plug in here.
    static int AddSceneSource(std::function<std::optional<Builder>(std::string_view name)> source);
    static void RemoveSceneSource(int id);
    static void ClearRegistrations();
    static bool CanLoad(std::string_view name);

    // Single unloads every scene but the keep-across-loads one first.
    // Returns the new scene, or nullptr (logged) for an unknown name.
    static Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Starts on the next frame; done once the scene is in (see AllowSceneActivation).
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool UnloadScene(std::string_view name);
    static bool UnloadScene(Scene* scene);
    // Completes on the next frame.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string name);
    // A new empty scene, added to the loaded ones.
    static Scene* CreateScene(std::string name);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);
    static int SceneCount();
    static Scene* GetSceneAt(int index);
    // Keeps a root object (moved to the root when it has a parent) across
    // single loads, in the scene "DontDestroyOnLoad".
    static void DontDestroyOnLoad(SceneObject* object);

    // After each load: the scene and how it was loaded.
    static Event<Scene*, LoadSceneMode>& SceneLoaded();
    static Event<Scene*>& SceneUnloaded();
};

}  // namespace engine
