/*
 * Checks two helpers: one that writes and recognises material rendering modes, and one that copies
 * data between C++ values and raw memory addressed by integers. The mode tests set a mode, inspect
 * the resulting properties, keywords and queue, and read the mode back. The memory tests copy
 * arrays, strings and structures out of local buffers or allocated blocks. Blocks returned by the
 * converter belong to the caller, who must first release anything their elements own and then free
 * the block itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "foundation/MaterialUtil.h"
#include "foundation/PtrConvert.h"

using qorvi::Util::MaterialUtil;
using qorvi::Util::PtrConvert;
using Mode = MaterialUtil::RenderingMode;

namespace {

// ---- rendering modes ----

struct ModeCase {
    // One row of the expected table: the mode to set, followed by the material settings it must
    // produce.
    Mode mode;
    int src, dst, zWrite;
    bool test, blend, premultiply;
    int queue;
};
class RenderingModes : public testing::TestWithParam<ModeCase> {};

TEST_P(RenderingModes, SetWritesTheRowAndGetReadsItBack) {
    const ModeCase& c = GetParam();
    // No shader is given, so the settings must be held by the material itself for the reads below
    // to work.
    engine::Material m(nullptr);
    // start from another mode so every setting has to change
    MaterialUtil::SetMaterialRenderingMode(m, c.mode == Mode::Fade ? Mode::Cutout : Mode::Fade);
    MaterialUtil::SetMaterialRenderingMode(m, c.mode);
    EXPECT_EQ(m.GetInt("_SrcBlend"), c.src);
    EXPECT_EQ(m.GetInt("_DstBlend"), c.dst);
    EXPECT_EQ(m.GetInt("_ZWrite"), c.zWrite);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHATEST_ON"), c.test);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHABLEND_ON"), c.blend);
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON"), c.premultiply);
    // The raw value is compared because Opaque stores -1 in the queue rather than a positive
    // position.
    EXPECT_EQ(m.rawRenderQueue(), c.queue);
    EXPECT_EQ(MaterialUtil::GetMaterialRenderingMode(m), c.mode);
}
INSTANTIATE_TEST_SUITE_P(Table, RenderingModes,
                         testing::Values(ModeCase{Mode::Opaque, 1, 0, 1, false, false, false, -1},
                                         ModeCase{Mode::Cutout, 1, 0, 1, true, false, false, 2450},
                                         ModeCase{Mode::Fade, 5, 10, 0, false, true, false, 3000},
                                         ModeCase{Mode::Transparent, 1, 10, 0, false, false, true, 3000}));

TEST(RenderingMode, AnySettingOffTheRowReadsAsOpaque) {
    engine::Material m(nullptr);
    MaterialUtil::SetMaterialRenderingMode(m, Mode::Fade);
    // One below the 3000 that Fade writes. Blend factors and keywords still match, so the queue
    // alone makes the row fail to match.
    m.SetRenderQueue(2999);
    EXPECT_EQ(MaterialUtil::GetMaterialRenderingMode(m), Mode::Opaque);

    MaterialUtil::SetMaterialRenderingMode(m, Mode::Transparent);
    // Transparent has already switched on the premultiply keyword; with the blend keyword added,
    // the combination belongs to no row.
    m.EnableKeyword("_ALPHABLEND_ON");  // mixed keywords
    EXPECT_EQ(MaterialUtil::GetMaterialRenderingMode(m), Mode::Opaque);

    engine::Material fresh(nullptr);
    EXPECT_EQ(MaterialUtil::GetMaterialRenderingMode(fresh), Mode::Opaque);
}

TEST(RenderingMode, AValueOutsideTheModesChangesNothing) {
    engine::Material m(nullptr);
    MaterialUtil::SetMaterialRenderingMode(m, Mode::Cutout);
    // Values 4 and -1 lie on either side of the four modes. Both calls must leave the Cutout
    // settings as they were, including its queue of 2450.
    MaterialUtil::SetMaterialRenderingMode(m, static_cast<Mode>(4));
    MaterialUtil::SetMaterialRenderingMode(m, static_cast<Mode>(-1));
    EXPECT_EQ(MaterialUtil::GetMaterialRenderingMode(m), Mode::Cutout);
    EXPECT_EQ(m.rawRenderQueue(), 2450);
}

// ---- native memory ----

TEST(PtrConvert, ArrayCopiesGiveNoneForZeroLengthOrAddress) {
    std::int32_t ints[3] = {7, -8, 9};
    const auto p = reinterpret_cast<PtrConvert::IntPtr>(ints);
    // Length zero and address zero both give an empty optional rather than an empty vector. A
    // negative length is a caller's error and throws.
    EXPECT_FALSE(PtrConvert::ConvertIntArr(p, 0).has_value());
    EXPECT_FALSE(PtrConvert::ConvertIntArr(0, 5).has_value());
    EXPECT_EQ(*PtrConvert::ConvertIntArr(p, 3), (std::vector<std::int32_t>{7, -8, 9}));
    EXPECT_THROW(PtrConvert::ConvertIntArr(p, -1), std::length_error);

    float floats[2] = {1.5f, -2.25f};
    EXPECT_EQ(*PtrConvert::ConvertFloatArr(reinterpret_cast<PtrConvert::IntPtr>(floats), 2),
              (std::vector<float>{1.5f, -2.25f}));
    std::int16_t shorts[2] = {-1, 300};
    EXPECT_EQ(*PtrConvert::ConvertShortArr(reinterpret_cast<PtrConvert::IntPtr>(shorts), 2),
              (std::vector<std::int16_t>{-1, 300}));
    const char text[] = "车辆 ok";
    // The length counts bytes, not characters: two bytes are the first part of a three-byte UTF-8
    // character. The string conversion below takes no length and runs to the terminator.
    EXPECT_EQ(*PtrConvert::ConvertByteArr(reinterpret_cast<PtrConvert::IntPtr>(text), 2),
              (std::vector<std::uint8_t>{0xE8, 0xBD}));
    EXPECT_EQ(*PtrConvert::ConvertString(reinterpret_cast<PtrConvert::IntPtr>(text)), "车辆 ok");
    EXPECT_FALSE(PtrConvert::ConvertString(0).has_value());
}

TEST(PtrConvert, AddMovesBothWays) {
    std::uint8_t block[16] = {};
    // Starting from the middle of the block keeps both the negative and the positive step inside
    // it.
    const auto base = reinterpret_cast<PtrConvert::IntPtr>(block + 8);
    EXPECT_EQ(PtrConvert::Add(base, -8), reinterpret_cast<PtrConvert::IntPtr>(block));
    EXPECT_EQ(PtrConvert::Add(base, 4), reinterpret_cast<PtrConvert::IntPtr>(block + 12));
}

// Usually 8 bytes: 4 for a, 2 for b and 2 of padding. The padding must count in the element step,
// or the second and later elements would be read from the wrong place.
struct Pair {
    std::int32_t a;
    std::int16_t b;
};

TEST(PtrConvert, StructuresRoundTripThroughABlock) {
    const std::vector<Pair> pairs{{1, 2}, {3, 4}, {5, 6}};
    // The block comes back as an address that this test owns and frees at the end. The values read
    // from it are copies.
    const auto block = PtrConvert::UnConvertArr(pairs, false);
    const auto back = PtrConvert::ConvertGenericArr<Pair>(block, 3);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[2].a, 5);
    EXPECT_EQ((*back)[2].b, 6);
    EXPECT_FALSE(PtrConvert::PtrToStructure<Pair>(0).has_value());
    PtrConvert::FreeHGlobal(block);
}

TEST(PtrConvert, GenericCopyStepsByTheCallbacksElementSize) {
    std::int32_t words[4] = {10, 20, 30, 40};
    const auto p = reinterpret_cast<PtrConvert::IntPtr>(words);
    std::vector<PtrConvert::IntPtr> seen;
    // elements are read as int32 but laid out as int64: steps of 8 bytes
    auto viaCallback = PtrConvert::ConvertGenericArr<std::int32_t, std::int64_t>(p, 2, [&](PtrConvert::IntPtr at) {
        seen.push_back(at);
        return *PtrConvert::PtrToStructure<std::int32_t>(at);
    });
    ASSERT_TRUE(viaCallback);
    EXPECT_EQ(*viaCallback, (std::vector<std::int32_t>{10, 30}));
    EXPECT_EQ(seen, (std::vector<PtrConvert::IntPtr>{p, p + 8}));
    // without a callback T1's own size is the step
    EXPECT_EQ(*(PtrConvert::ConvertGenericArr<std::int32_t, std::int64_t>(p, 2)), (std::vector<std::int32_t>{10, 20}));
    EXPECT_FALSE(PtrConvert::ConvertGenericArr<std::int32_t>(p, 0).has_value());
}

TEST(PtrConvert, TableOfArraysKeepsAZeroEntryForAMissingOne) {
    const std::vector<std::optional<std::vector<std::int16_t>>> arrays{
        std::vector<std::int16_t>{1, 2}, std::nullopt, std::vector<std::int16_t>{3, 4, 5}};
    const auto table = PtrConvert::UnConvertArrArr(arrays, false);
    // The table is itself an array of addresses, so the generic copy can read it. The lengths of
    // the inner arrays are not stored, and the caller has to know them.
    const auto entries = PtrConvert::ConvertGenericArr<PtrConvert::IntPtr>(table, 3);
    ASSERT_TRUE(entries);
    EXPECT_NE((*entries)[0], 0);
    EXPECT_EQ((*entries)[1], 0);
    EXPECT_EQ(*PtrConvert::ConvertShortArr((*entries)[2], 3), (std::vector<std::int16_t>{3, 4, 5}));
    EXPECT_EQ(*PtrConvert::ConvertShortArr((*entries)[0], 2), (std::vector<std::int16_t>{1, 2}));
    // Each present array has its own block, separate from the table's. The middle entry is zero,
    // so freeing address zero has to be harmless.
    for (auto e : *entries) PtrConvert::FreeHGlobal(e);
    PtrConvert::FreeHGlobal(table);
}

// A structure whose native copy owns a text block.
struct Named {
    std::string name;
};
struct NativeNamed {
    char* name;
};
// Counts releases of owned text, so a test can tell whether an overwrite freed the old value. It
// is global and has to be reset by the test that uses it.
int gReleased = 0;

}  // namespace

// A specialization has to stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and reopened after it. It must also come before the first use with
// this type.
template <>
struct qorvi::Util::NativeLayout<Named> {
    static constexpr std::size_t Size = sizeof(NativeNamed);
    // Builds a string of its own from the text up to the terminator, so the result stays valid
    // after the native block is freed.
    static Named Read(const void* from) { return {static_cast<const NativeNamed*>(from)->name}; }
    // Allocates a copy of the text with room for the terminator and stores its address without
    // looking at the old one. Whoever overwrites a used slot must release it first or keep the old
    // pointer.
    static void Write(const Named& v, void* to) {
        auto* n = static_cast<NativeNamed*>(to);
        n->name = static_cast<char*>(std::malloc(v.name.size() + 1));
        std::memcpy(n->name, v.name.c_str(), v.name.size() + 1);
    }
    // Frees the text but not the slot, which still holds the old address. A slot must be written
    // again before it can be released a second time.
    static void Release(void* at) {
        ++gReleased;
        std::free(static_cast<NativeNamed*>(at)->name);
    }
};

namespace {

TEST(PtrConvert, OverwritingFreesTheOldSubBlocksOnlyWhenAsked) {
    gReleased = 0;
    const auto block = PtrConvert::UnConvertArr(std::vector<Named>{{"a"}, {"b"}}, true);
    EXPECT_EQ(gReleased, 0);  // a fresh block holds nothing to free
    // The flag asks for the old content to be released first: the text "a" is freed, the count
    // becomes 1, and "c" takes its place.
    PtrConvert::StructureToPtr(Named{"c"}, block, true);
    EXPECT_EQ(gReleased, 1);
    EXPECT_EQ(PtrConvert::PtrToStructure<Named>(block)->name, "c");
    // The step must be the native size from the layout above, not the size of the C++ type with
    // its string.
    const auto second = PtrConvert::Add(block, PtrConvert::SizeOf<Named>());
    EXPECT_EQ(PtrConvert::PtrToStructure<Named>(second)->name, "b");
    // Saves the address of "b", because the next call overwrites the slot without freeing it and
    // this copy is then the one way left to release the text.
    NativeNamed kept = *reinterpret_cast<NativeNamed*>(second);
    PtrConvert::StructureToPtr(Named{"d"}, second, false);
    EXPECT_EQ(gReleased, 1);
    std::free(kept.name);
    // Both slots still own text, "c" and "d". They are released before the block goes, since
    // freeing the block does not run the layout's release.
    qorvi::Util::NativeLayout<Named>::Release(reinterpret_cast<void*>(block));
    qorvi::Util::NativeLayout<Named>::Release(reinterpret_cast<void*>(second));
    PtrConvert::FreeHGlobal(block);
    EXPECT_THROW(PtrConvert::StructureToPtr(Named{"e"}, 0, false), std::invalid_argument);
}

}  // namespace
