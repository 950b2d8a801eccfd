/*
 * Maps rendering modes to material settings and back through one table, kRows, so writing and
 * recognising a mode rely on the same values. The setter writes a whole row, and the getter looks
 * for a row that matches in full.
 */
#include "foundation/MaterialUtil.h"

#include <array>
#include <optional>

namespace qorvi::Util {
namespace {

struct ModeRow {
    MaterialUtil::RenderingMode mode;
    int srcBlend;
    int dstBlend;
    int zWrite;
    bool alphaTest;
    bool alphaBlend;
    bool alphaPremultiply;
    int renderQueue;
};

// Blend factors: 0 zero, 1 one, 5 source alpha, 10 one minus source alpha.
constexpr std::array<ModeRow, 4> kRows{{
    {MaterialUtil::RenderingMode::Opaque, 1, 0, 1, false, false, false, -1},
    {MaterialUtil::RenderingMode::Cutout, 1, 0, 1, true, false, false, 2450},
    {MaterialUtil::RenderingMode::Fade, 5, 10, 0, false, true, false, 3000},
    {MaterialUtil::RenderingMode::Transparent, 1, 10, 0, false, false, true, 3000},
}};

// Keywords are also switched off explicitly, so one left by the previous mode does not linger.
void SetKeyword(engine::Material& m, const char* keyword, bool on) {
    if (on) m.EnableKeyword(keyword);
    else m.DisableKeyword(keyword);
}

// One differing setting is enough to fail: a Cutout material whose queue was moved from 2450 to
// 2451 no longer matches.
bool Matches(const engine::Material& m, const ModeRow& row) {
    return m.GetInt("_SrcBlend") == row.srcBlend && m.GetInt("_DstBlend") == row.dstBlend &&
           m.GetInt("_ZWrite") == row.zWrite && m.IsKeywordEnabled("_ALPHATEST_ON") == row.alphaTest &&
           m.IsKeywordEnabled("_ALPHABLEND_ON") == row.alphaBlend &&
           m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON") == row.alphaPremultiply && m.renderQueue() == row.renderQueue;
}

}  // namespace

void MaterialUtil::SetMaterialRenderingMode(engine::Material& material, RenderingMode renderingMode) {
    for (const ModeRow& row : kRows) {
        if (row.mode != renderingMode) continue;
        // All seven settings are written whatever the old mode was. From Fade to Opaque, the blend
        // pair goes from 5, 10 back to 1, 0 and depth writing from 0 to 1.
        material.SetInt("_SrcBlend", row.srcBlend);
        material.SetInt("_DstBlend", row.dstBlend);
        material.SetInt("_ZWrite", row.zWrite);
        SetKeyword(material, "_ALPHATEST_ON", row.alphaTest);
        SetKeyword(material, "_ALPHABLEND_ON", row.alphaBlend);
        SetKeyword(material, "_ALPHAPREMULTIPLY_ON", row.alphaPremultiply);
        material.SetRenderQueue(row.renderQueue);
        return;
    }
}

MaterialUtil::RenderingMode MaterialUtil::GetMaterialRenderingMode(const engine::Material& material) {
    // Opaque is skipped because it is the fallback anyway. The other rows differ from each other,
    // so at most one can match and their order does not matter.
    for (const ModeRow& row : kRows)
        if (row.mode != RenderingMode::Opaque && Matches(material, row)) return row.mode;
    return RenderingMode::Opaque;
}

}  // namespace qorvi::Util
