/*
 * Fills the record by walking its reflected fields, so the GS_RECORD order decides which frame
 * column lands where.
 */
#include "vehicle/decoder/RobotSRDataModel.h"

#include <stdexcept>

RobotSRDataModel::RobotSRDataModel() {
    refl::ForEachField<RobotSRDataModel>([this](const auto& f) { f.Get(*this) = "0"; });
}

RobotSRDataModel::RobotSRDataModel(const std::vector<std::string>& fields) {
    if (fields.size() < 43) throw std::invalid_argument("car-state frame has fewer than 43 fields");
    std::size_t i = 2;
    refl::ForEachField<RobotSRDataModel>([&](const auto& f) {
        // Columns 2 to 40 fill _Accelerator to _GearFromOBD; the guard skips the fortieth field.
        if (i <= 40) f.Get(*this) = fields[i++];
    });
    _CarKeyStr_1_2 = fields[41] + fields[42];
}
