/*
 * Builds the car part of the configuration from given values, and converts its colour text and
 * bite band to engine types on each call, so a field changed later shows in the next result.
 */
#include "vehicle/car/CarJsonStruct.h"

#include "foundation/ColorUtil.h"

namespace qorvi::Car {

CarJsonStruct::CarJsonStruct(std::string brand_, std::string model_, std::string color_, bool, float naturalFrequency_,
                             float dampingRatio_, float forceShift_, bool suspensionDistance, float, float wheelSize_,
                             const std::vector<float>&, int32_t gearPositionType_, int32_t gearType_)
    : brand(std::move(brand_)),
      model(std::move(model_)),
      color(std::move(color_)),
      isAutomatic(true),
      naturalFrequency(naturalFrequency_),
      dampingRatio(dampingRatio_),
      forceShift(forceShift_),
      setSuspensionDistance(suspensionDistance),
      wheelSize(wheelSize_),
      clutchSection(std::vector<float>{0.4f, 0.7f}),
      gearPositionType(gearPositionType_),
      gearType(gearType_) {}

engine::Color CarJsonStruct::Color() const { return qorvi::Util::ColorUtil::StrToColor(color); }

engine::Vector2 CarJsonStruct::ClutchSection() const {
    // An absent list and one with a single entry both fall back; of three or more entries the
    // first two count.
    if (clutchSection && clutchSection->size() >= 2) return {(*clutchSection)[0], (*clutchSection)[1]};
    return {0.4f, 0.7f};
}

}  // namespace qorvi::Car
