#pragma once
// The map scene manager: one component of the map scene, reached through
// Instance. Runs the start-up chain from the host's start message to the
// first roster sync (whitelist, school data, coach data, site configuration,
// privilege, content, areas, first area, car template, socket, voices,
// fly-in, one retry), switches the map between areas and keeps the cars in
// step with the roster of on-line devices. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "livemap/CameraMoveState.h"

struct AreaData;
class CameraControl;
class CarController;
class StudentPageInfo;
class ModelConfig;
struct GetCoachDate;
struct GetSeverDate;
namespace engine {
class ContentPackage;
struct HttpRequest;
struct HttpResult;
}  // namespace engine

class WebGlMger : public engine::Component {
public:
    // The scene's manager, set when it is created.
    static inline engine::Handle<WebGlMger> Instance;

    // The cars on the map by device id; each car object is named after its id.
    std::map<std::string, engine::Handle<CarController>> cars;
    // The car last made first by SetFirst.
    engine::Handle<CarController> first;
    // Camera distance limits of the shown area (handed on by ResetCamera).
    float MaxDis = 160;
    float MinDis = 5;
    // 1 a student logged out, 2 a device without student (or this screen) logged out.
    int _logOutState = 0;
    // The hidden instance of the car template.
    engine::Handle<engine::SceneObject> _carTemplate;
    engine::Handle<engine::SceneObject> _audioParent;
    float progress = 0;
    bool isDone = false;     // the car template is in place
    // The main camera's touch camera.
    engine::Handle<CameraControl> control;
    bool isPasue = false;    // the application is in the background
    // The first area is shown; cars are not added before.
    bool isLoaded = false;
    engine::Handle<ModelConfig> mModelConfig;
    // The model object of the shown area ("common/" + its modelName); the
    // area's scene root when the scene has no such object.
    engine::Handle<engine::Transform> curModel;
    std::string coachId;
    bool is64 = true;
    // A load step failed; the per-frame update retries at once, then, while
    // there is no map, again and again with growing waits.
    bool NeedReload = false;
    // Empty: follow every device.
    std::string singleDeviceID;
    // 1 once the device-service socket has opened, 2 once the refresh timer runs.
    int logid = 0;
    std::string phoneID;
    std::int64_t loginTime = 0;
    // The site's areas in configuration order, and the one shown.
    std::vector<std::shared_ptr<AreaData>> areaData;
    int layer = 20;
    std::shared_ptr<AreaData> currentArea;
    bool isLiveBroadcast = false;
    // 1 the roster changed, 2 it changed and the shown device came on line again.
    int _isLoging = 0;
    // Immediate retries used; at most 1.
    int NeedReloadIndex = 0;
    // A ReLoadServer is pending.
    bool isReload = false;
    // The delayed action DelayDispose keeps.
    engine::RoutineHandle delayRoutine;
    // The loading percentage shown, at most 98.
    int per = 0;

    // Where the site-configuration request stands: it is asked for by the
    // school-scenes reply, and the areas are built only once it finished.
    enum class SiteConfigState { NotAsked, Pending, Finished };
    SiteConfigState siteConfigState = SiteConfigState::NotAsked;

    // --- Start-up chain ---
    void LoadProject(const std::string& tolvauserid, const std::string& schoolId, int loadIndex,
                     const std::string& deviceID);
    engine::Routine GetPhoneScreenWhitelist(std::function<void()> action);
    engine::Routine GetScreenJson();
    engine::Routine LoadChain(std::string deviceId);
    void GetCoachInfo();
    void GetRobotMode();
    void GetRobotModeReturns(const std::string& data);
    void GetCallData(const GetCoachDate& data, const engine::HttpRequest& request, const engine::HttpResult& response);
    void GetCallData(const GetSeverDate& data, const engine::HttpRequest& request, const engine::HttpResult& response);
    // The school-scenes hook; its argument (the school id) is not used.
    void InitScene(const std::string& json);
    // The view-privilege query; nothing while one is under way or after the
    // privilege was granted (the chain's own retries ask again).
    void DoInit();
    engine::Routine LoadServerResources();
    // LoadServerResources again after 3 s; at most one pending.
    void ReLoadServer();
    // The content updater has every package on the device.
    void LoadFinish();
    void DoLoadSchool();
    engine::Routine LoadScene(std::shared_ptr<AreaData> data);
    void LoadCar();
    void LoadCarObj();
    void LoadAudio();
    // Adds to the loading percentage (capped at 98).
    void progreesText(int p);
    void LoadScenesWait() {}
    engine::Routine WaitTimeReturn();
    // The wait before the next attempt of a step the chain cannot go on
    // without, after `failures` failed ones: 2 s, doubling, at most 30 s.
    static double RetryDelay(int failures);
    // The device-service socket down this long shows the network banner.
    static constexpr double kOfflineAfterSeconds = 3.0;

    // --- Areas ---
    // At least two areas and not in camera-area mode.
    bool isMuchScene() const;
    // Switches the map to `area` (the caller has made it currentArea).
    void SceneChang(const std::shared_ptr<AreaData>& area);
    // The camera part alone, from a package's ModelConfig.
    void SceneChang(const ModelConfig& config);
    // The area's scene object, made (generated or from its package) or shown again.
    engine::SceneObject* InstantiateScene(const std::shared_ptr<AreaData>& data,
                                          const std::shared_ptr<engine::ContentPackage>& bundle,
                                          const std::string& path);
    // Drops the package scene's "android/Place_K2_PointLocation" and "android/CourseTwinkle".
    void RemoveCollide(engine::SceneObject* o);
    // The overview pose of the shown area: targetVec (y, x, 0).
    void ResetCamera(float x, float y);
    void SetCameratargetVec(const engine::Vector3& v);
    void SetCameraState(CameraMoveState state, bool isCountSpeed);
    // The camera's pan-limit corners around curModel, while AllState._mapPoint is empty.
    void SetmapPoint(float xMove, float yMove);

    // --- Roster and cars ---
    // Removes the departed devices' records and cars, then joins every roster device.
    void UpdateCarPointData();
    // `data`: deviceId + "_" + carNumber + "_" + stuName. Adds the device's car
    // or refreshes its card (sprite by brake state, name text).
    void JoinCar(const std::string& data);
    // The same with the parts apart (a plate or name holding "_" stays whole).
    void JoinCar(const std::string& id, const std::string& plate, const std::string& name);
    // Hands the departing student's device to the detail panel.
    void StudentLogout();
    // Selects the followed device's car.
    void ShowSingleCar();
    // The refresh timer's target: the panel's robot-count check.
    void ReflushCarNum();
    // Every roster record's call state back to none, and the panel's.
    void RemoveAllPhoneState();
    // Makes the car of `id` the camera's car; false when there is none.
    bool SetFirst(const std::string& id);
    // Opens the small-map detail of a device.
    void SetCarState(const std::string& deviceId);
    // Points the camera at `tr` while it flies to a car.
    void SetCarmeraTarget(engine::Transform* tr);
    // false: every card shown; true: only the cards of the coach's own devices.
    void SetCarCardState(bool show);
    void ShowOil(const std::string& deviceId, bool show, float oilNum);
    // The descendant at path `n` under `tr`, else depth-first through the children.
    static engine::Transform* FindChild(engine::Transform* tr, const std::string& n);
    void RemoveCar();
    void AddCar() {}
    void OnCleanMemory();
    // A student name as live broadcast shows it: its first character and "**".
    static std::string MaskName(const std::string& name);
    // "true"/"false" in any case; anything else is false.
    static bool ReadFlag(const std::string& text);
    // The car of `id` in `cars` (hidden ones too), or null.
    CarController* Car(const std::string& id) const;
    // Card face of a brake state: [0] none, [2] on brake; others keep the face.
    static void SetCardSprite(CarController& car, const StudentPageInfo& record);

    // --- Delayed actions ---
    void Delay(float dtime, std::function<void()> a);
    void DelayDispose(float dtime, std::function<void()> a);
    engine::Routine DoDelay(float dtime, std::function<void()> a);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The roster notices of the dispatcher, consumed once a frame.
    void RosterFrame();
    // Single-device mode: after a roster change, the toast or the followed car.
    void FollowSingleDevice();
    void WhitelistIdentity(const std::string& tolvauserid);
    void RequestSiteConfiguration();
    void BuildAreas(const std::vector<std::pair<std::string, std::shared_ptr<engine::ContentPackage>>>& packages);
    engine::Routine WaitSiteConfigThenLoadSchool();
    engine::Routine SiteConfigurationStep();
    engine::Routine CoachInfoStep();
    engine::Routine RobotModeStep();
    // Sends the privilege query unless one is under way.
    void AskPrivilege();
    engine::Routine PrivilegeStep();
    engine::Routine ReloadLater();
    engine::Routine LoadCarLater();
    // The loading view's failure notice while a step waits for its next attempt.
    void ShowStepFailure();
    void ClearStepFailure();
    // The network banner: the socket down for a while, then back and logged in.
    void WatchService();

    // The chain has been started here; only then does a failed step retry.
    bool chainStarted_ = false;
    // This manager's InitScene is the one on the school-scenes hook.
    static inline WebGlMger* hookOwner_ = nullptr;
    bool loadSchoolWaiting_ = false;
    // Completed (and replaced) each time the site configuration has been read.
    std::shared_ptr<engine::AsyncOperation> siteConfigDone_ = engine::AsyncOperation::Create();
    engine::RoutineHandle siteConfigStep_;
    engine::RoutineHandle privilegeStep_;
    bool privilegeGranted_ = false;
    engine::RoutineHandle reloadStep_;
    int reloadFailures_ = 0;
    engine::RoutineHandle carTemplateStep_;
    int carTemplateFailures_ = 0;
    // The chain has asked for the socket; from then on its state is watched.
    bool socketWanted_ = false;
    std::optional<double> downSince_;
    bool loggedIn_ = false;
    // The pending delayed selection of the followed device.
    engine::RoutineHandle followRoutine_;
};
