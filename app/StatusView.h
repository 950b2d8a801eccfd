#pragma once
// The --status view: a compact text picture of the live map (area, view,
// selected car, and one line per car) written at a fixed cadence of engine
// time. The snapshot is plain data, so the format does not depend on the
// map's classes; app/scene/LiveStatus fills it from the live objects.
#include <optional>
#include <string>
#include <vector>

namespace groundscreen {

struct CarStatus {
    std::string deviceId;
    std::string plate;
    std::string student;
    float x = 0, y = 0, z = 0;
    // From the car's last motion sample; none before the first one.
    std::optional<float> speed;   // km/h
    std::string gear;             // gear name, "-" when unknown
    std::string brake;            // remote-brake state name
    std::string call;             // call state name
    bool shown = true;            // false: the area pick hid the car
};

struct StatusSnapshot {
    std::string area;       // scene name of the shown area; empty before the first
    std::string areaName;   // its display name
    std::string view;       // bigMap, smallMap or autoExit
    std::string selected;   // selected device id; empty when none
    std::vector<CarStatus> cars;
};

class StatusView {
public:
    explicit StatusView(double intervalSeconds = 1.0) : interval_(intervalSeconds) {}

    // True when a view is due at engine time `now`: the first call, then once
    // every interval. Late frames do not pile up: the next one is due one
    // interval after the frame that wrote.
    bool Due(double now);

    // Header line, then one line per car, each ending in '\n'. Every text is
    // escaped and cut (engine/app/LogText.h): one car is always one line.
    static std::string Format(const StatusSnapshot& snapshot, double now);
    // Whole km/h, halves away from zero; "-" when there is no value.
    static std::string SpeedText(std::optional<float> speed);

private:
    double interval_;
    std::optional<double> next_;
};

}  // namespace groundscreen
