#include "foundation/RobotCommonTools.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/app/Application.h"

using engine::Vector3;

std::string RobotCommonTools::CombinePath(const std::string& path1, const std::string& path2) {
    return path1 + "/" + path2;
}

std::string RobotCommonTools::ProjectPath() {
    std::string data = engine::Application::packagedDataPath();
    size_t slash = data.find_last_of('/');
    if (slash == std::string::npos) throw std::invalid_argument("ProjectPath: data folder path has no '/': " + data);
    return data.substr(0, slash);
}

std::string RobotCommonTools::ToWWWPath(const std::string& path) { return "file://" + path; }

float RobotCommonTools::AngleNormal(float angle) {
    if (angle > 180.0f) return angle - 360.0f;
    if (angle < -180.0f) return angle + 360.0f;
    return angle;
}

float RobotCommonTools::AngleClamp(float angle, float min, float max) {
    float a = AngleNormal(angle);
    return a < min ? min : (a > max ? max : a);
}

Vector3 RobotCommonTools::GetForward(const engine::Matrix4x4& m) { return {m.m02, m.m12, m.m22}; }

void RobotCommonTools::MCT84Bl2xy(double l, double B, double& xc, double& yc) {
    double phi = B * kPi / 180.0;
    double lambda = l * kPi / 180.0;
    double s = kEccentricity * std::sin(phi);
    double t = std::pow((1.0 - s) / (1.0 + s), kHalfEccentricity);
    double north = std::log(t * std::tan(phi / 2.0 + kQuarterPi)) * kScale;
    double east = lambda * kScale;
    xc = north / 100000.0;
    yc = east / 100000.0;
}

float RobotCommonTools::GetCarPosOffset_X(float angle, float PrecisionOffset_X) {
    return std::cos(angle * static_cast<float>(kPi / 180.0)) * PrecisionOffset_X;
}

Vector3 RobotCommonTools::GetBetweenPoint(const Vector3& start, const Vector3& end, float percent) {
    Vector3 d = end - start;
    float distance = d.Magnitude();
    Vector3 unit = distance > 0.00001f ? d / distance : Vector3::Zero();
    return start + unit * (distance * percent);
}

float RobotCommonTools::GetDistanceToPoint(const Vector3& targetWorldPos, const Vector3& planelNomralDir,
                                           const Vector3& planelWorldPos) {
    Vector3 n = planelNomralDir.Normalized();
    return Vector3::Dot(n, targetWorldPos) - Vector3::Dot(n, planelWorldPos);
}

float RobotCommonTools::ConvertSpeedKMHToMs(float kmhVal) {
    if (kmhVal == 0.0f) return 0.0f;
    return kmhVal * 1000.0f / 3600.0f;
}

std::string RobotCommonTools::FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0f) return std::signbit(value) ? "-0" : "0";
    // Shortest round-trip digits, then the system's layout: plain decimals
    // for exponents -4..14, otherwise d.dddE+XX.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    std::string out;
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            out = digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            out = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        std::string ex = std::to_string(exponent < 0 ? -exponent : exponent);
        if (ex.size() < 2) ex = "0" + ex;
        out += std::string("E") + (exponent < 0 ? "-" : "+") + ex;
    }
    return negative ? "-" + out : out;
}

std::string RobotCommonTools::ConvertVector3ToStr(const Vector3& v) {
    return "X=" + FloatText(v.x) + " Y=" + FloatText(v.y) + " Z=" + FloatText(v.z);
}

std::string RobotCommonTools::ConvertIntToTimeStr(int inputTime) {
    int minutes = inputTime / 60;
    int seconds = inputTime % 60;
    std::string m = std::to_string(minutes);
    std::string s = std::to_string(seconds);
    if (inputTime < 600) m = "0" + m;
    if (seconds <= 9) s = "0" + s;
    return m + ":" + s;
}
