/*
 * Supplies the starting light and key arrays and turns such arrays into enum-keyed maps or a
 * single current light. An array index is the numeric value of LightsType or KeyType, which is
 * what the literals 0 to 9 below stand for.
 */
#include "vehicle/car/CarStateModel.h"

namespace qorvi::Car {

std::vector<bool> CarStateModel::FreshLights() {
    std::vector<bool> v(kLightCount, false);
    v[0] = true;
    return v;
}

std::vector<bool> CarStateModel::FreshKeys() {
    std::vector<bool> v(kKeyCount, false);
    v[0] = true;
    return v;
}

// The reference leads to a member map that the next call clears and refills, so a caller must copy
// it to keep a snapshot.
const std::map<LightsType, bool>& CarStateModel::OperationLightType() {
    if (!operationLightDict) operationLightDict.emplace();
    operationLightDict->clear();
    for (std::size_t i = 0; i < operationLightArr.size(); ++i)
        (*operationLightDict)[static_cast<LightsType>(i)] = operationLightArr[i];
    return *operationLightDict;
}

const std::map<TurnLightType, bool>& CarStateModel::GetTurnLightType() {
    if (!turnLightDict) turnLightDict.emplace();
    turnLightDict->clear();
    (*turnLightDict)[TurnLightType::HazardLights] = Light(9);
    (*turnLightDict)[TurnLightType::TurnLeftSignal] = Light(1);
    (*turnLightDict)[TurnLightType::TurnRightSignal] = Light(2);
    return *turnLightDict;
}

// Hazard lights win over a turn signal: entries 1 and 9 together give HazardLights. Left wins if 1
// and 2 are set without 9.
TurnLightType CarStateModel::CurOperationTurnLightType() const {
    if (Light(0) || !(Light(1) || Light(2) || Light(9))) return TurnLightType::None;
    if (Light(1) && !Light(9)) return TurnLightType::TurnLeftSignal;
    if (Light(2) && !Light(9)) return TurnLightType::TurnRightSignal;
    return TurnLightType::HazardLights;
}

// The order of the tests sets the priority. Entries 4, 3 and 5 give HighBeamRaise, and adding 7
// gives FrontFogLight.
HeaderLightType CarStateModel::CurOperationHeaderLightType() const {
    const bool low = Light(4), outline = Light(6);
    if (Light(0) || (!low && !outline)) return HeaderLightType::None;
    if (outline && !low) return HeaderLightType::OutLineLamp;
    if (!Light(3) && !Light(7) && !Light(5)) return HeaderLightType::LowBeam;
    if (Light(3) && !Light(5)) return HeaderLightType::HighBeam;
    if (Light(7)) return HeaderLightType::FrontFogLight;
    if (Light(5)) return HeaderLightType::HighBeamRaise;
    return HeaderLightType::None;
}

std::map<KeyType, bool> CarStateModel::GetKeyType() const {
    std::map<KeyType, bool> out;
    for (std::size_t i = 0; i < keyTypeArr.size(); ++i) out[static_cast<KeyType>(i)] = keyTypeArr[i];
    return out;
}

}  // namespace qorvi::Car
