#pragma once
// The small static helpers of RobotCommonHelper: paths, angles, the GPS to
// map-plane projection, car pose and distance geometry, unit and text
// conversions. RobotCommonHelper gathers them with its other parts.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
class Material;
class Shader;
class Transform;
}  // namespace engine

class RobotCommonTools {
public:
    static std::string CombinePath(const std::string& path1, const std::string& path2);
    // Parent folder of the application's data folder; raises
    // std::invalid_argument when that path holds no "/".
    static std::string ProjectPath();
    static std::string ToWWWPath(const std::string& path);

    // One fold into (-180, 180] (values beyond ±540 stay outside).
    static float AngleNormal(float angle);
    static float AngleClamp(float angle, float min, float max);
    static engine::Vector3 GetForward(const engine::Matrix4x4& matrix);

    // Mercator projection of WGS 84 (true scale at 30°); out values are
    // north and east in units of 100 km.
    static constexpr double kPi = 3.141592653589793;
    static constexpr double kEccentricity = 0.08181919092890692;
    static constexpr double kHalfEccentricity = 0.04090959546445346;
    static constexpr double kQuarterPi = 0.7853981633974483;
    static constexpr double kScale = 5528256.639302609;
    static void MCT84Bl2xy(double l, double B, double& xc, double& yc);

    // Car centre from the GPS antenna's position and its offset in the car.
    // `tf` keeps the pose it was moved to; heading turns about the vertical axis.
    static void CalCarCenterPositionEuler(engine::Transform* tf, const engine::Vector3& offset,
                                          const engine::Vector3& GPSPos, float heading, engine::Vector3& carPos,
                                          engine::Quaternion& carEuer);
    static void CalCarCenterPositionEuler(engine::Transform* tf, const engine::Vector3& offset,
                                          const engine::Vector3& GPSPos, engine::Vector3& carPos);
    // `angle` in degrees.
    static float GetCarPosOffset_X(float angle, float PrecisionOffset_X);

    static engine::Vector3 GetBetweenPoint(const engine::Vector3& start, const engine::Vector3& end, float percent);
    // Degrees between `curent`'s forward axis and the direction from `start` to it.
    static float GetBetweenPointAngle(const engine::Transform* start, const engine::Transform* curent);
    // Signed; positive on the side the normal points to.
    static float GetDistanceToPoint(const engine::Vector3& targetWorldPos, const engine::Vector3& planelNomralDir,
                                    const engine::Vector3& planelWorldPos);
    static float GetDistanceToRightEdgeLine(const engine::Vector3& targetWorldPos, const engine::Transform* planel);

    // Ray helpers: every hit along `dir` from startPos up to maxDistance, in
    // the order the physics query gives them (nearest first). A hit matches
    // when the lower-case tag or name of its object contains the lower-case
    // targetName. Each answers 0 when nothing yields a distance.
    static float CalDistanceTween(const engine::Transform* startPos, const std::string& targetName,
                                  const engine::Vector3& dir, float maxDistance);
    static float GetDistanceToRightEdgeLine(const engine::Transform* startPos, const std::string& targetName,
                                            const engine::Vector3& dir, float maxDistance);
    static float CalDistanceTweenA_B(const engine::Transform* startPos, const std::string& targetName,
                                     const engine::Vector3& dir, float maxDistance);
    static float CalDistanceTweenA_B(const engine::Transform* startPos,
                                     const std::vector<engine::Transform*>* targets, const engine::Vector3& dir,
                                     float maxDistance);
    static float GetDisTweenA_B(const engine::Transform* startPos, const std::string& targetName,
                                const engine::Vector3& dir, float maxDistance);

    static float ConvertSpeedKMHToMs(float kmhVal);
    static std::string ConvertVector3ToStr(const engine::Vector3& v);
    static std::string ConvertIntToTimeStr(int inputTime);
    // Blinking highlight of one object at a time (shader "dwo/flash" with
    // "_Color", "_toggle", "_speed"): ends the running highlights, then after
    // 0.1 s of real time highlights `go` in #FE3733.
    static void SceneObjectTwinkle(engine::SceneObject* go);
    static void BeginTwinkle(engine::SceneObject* beginTarget, const std::string& hexadecimal, float speed);
    static void BeginTwinkle(engine::SceneObject* beginTarget);
    // Objects tagged "Scene" get their own material back; others are hidden.
    static void StopTwinkle();
    static inline std::vector<engine::Handle<engine::SceneObject>> twinkNowList;
    // Keyed by the object's instance id.
    static inline std::map<int, std::shared_ptr<engine::Material>> twinkMatList;
    static engine::Shader* flash();

    // Fades a UI graphic's colour from startColor to endColor over `duration`
    // seconds of game time, then sets endColor exactly. Start it on a
    // component: owner->StartRoutine(FadeColor(image, a, b, 1.0f)).
    template <class T>
    static engine::Routine FadeColor(T* target, engine::Color startColor, engine::Color endColor, float duration) {
        engine::Handle<T> handle(target);
        float timer = 0;
        while (timer < duration) {
            T* t = handle.Get();
            if (!t) co_return;
            float c = timer / duration;
            c = c < 0 ? 0 : (c > 1 ? 1 : c);
            t->color = engine::Color(startColor.r + (endColor.r - startColor.r) * c,
                                     startColor.g + (endColor.g - startColor.g) * c,
                                     startColor.b + (endColor.b - startColor.b) * c,
                                     startColor.a + (endColor.a - startColor.a) * c);
            timer += engine::Time::DeltaTime();
            co_await engine::NextFrame();
        }
        if (T* t = handle.Get()) t->color = endColor;
    }

    // Shortest text that reads back as the same 32-bit float ("1.5", "1E-05").
    static std::string FloatText(float value);
};
