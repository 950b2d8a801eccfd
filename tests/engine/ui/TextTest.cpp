#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace uitest {
namespace {

struct WidthCase {
    const char* text;
    float width;  // at font size 20
};
class TextWidth : public testing::TestWithParam<WidthCase> {};
TEST_P(TextWidth, CjkIsOneEmOthersHalf) {
    TextGenerator g;
    TextGenerationSettings s;
    s.fontSize = 20;
    EXPECT_FLOAT_EQ(g.GetPreferredWidth(GetParam().text, s), GetParam().width);
}
INSTANTIATE_TEST_SUITE_P(Texts, TextWidth,
                         testing::Values(WidthCase{"abcd", 40}, WidthCase{"练习记录", 80}, WidthCase{"a练", 30},
                                         WidthCase{"，。", 40},                       // CJK punctuation
                                         WidthCase{"ＡＢ", 40},                       // full-width forms
                                         WidthCase{"<color=#FF0000>红</color>", 20},  // tags take no width
                                         WidthCase{"<colour=x>", 100},                // not a tag: 10 characters
                                         WidthCase{"ab\ncdef", 40},                   // widest line
                                         WidthCase{"", 0}));

TEST(TextGeneratorTest, CountsVisibleCharactersOfTruncatedLines) {
    TextGenerator g;
    TextGenerationSettings s;
    s.fontSize = 20;
    s.generationExtents = {100, 20};  // one line of five CJK characters
    g.Populate("超速行驶扣十分", s);
    EXPECT_EQ(g.characterCount(), 7);
    EXPECT_EQ(g.characterCountVisible(), 5);
    EXPECT_EQ(g.VisibleText(), "超速行驶扣");
    s.generationExtents = {100, 40};
    g.Populate("超速行驶扣十分", s);
    EXPECT_EQ(g.characterCountVisible(), 7);
    s.generationExtents = {100, 19.5f};  // not even one line fits
    g.Populate("超速", s);
    EXPECT_EQ(g.characterCountVisible(), 0);
}

TEST(TextGeneratorTest, WrapsLatinAtSpacesAndKeepsTagsInTheCount) {
    TextGenerator g;
    TextGenerationSettings s;
    s.fontSize = 10;                  // 5 per Latin character
    s.generationExtents = {40, 10};   // 8 characters per line, one line
    g.Populate("abc defgh", s);       // "abc " then "defgh"
    ASSERT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.lines()[0].characterCount, 4);
    EXPECT_EQ(g.characterCountVisible(), 4);
    s.generationExtents = {40, 100};
    g.Populate("<b>abcdefghij</b>", s);  // no space: cut at the width
    ASSERT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.characterCountVisible(), g.characterCount());
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.generationExtents = {40, 10};
    g.Populate("abcdefghijkl", s);  // one long line shows whole
    EXPECT_EQ(g.characterCountVisible(), 12);
}

using TextComponent = UiFixture;

// The record panels' fit: when fewer characters show than the value has,
// keep (visible - 1) of them and append an ellipsis.
std::string FitWithEllipsis(Text& t, const std::string& value) {
    const int visible = t.CharactersVisibleInRect(value);
    const auto cps = TextGenerator::Decode(value);
    if (visible >= static_cast<int>(cps.size())) return value;
    return TextGenerator::Encode(std::u32string_view(cps).substr(0, static_cast<std::size_t>(visible - 1))) + "…";
}

TEST_F(TextComponent, EllipsisCutOfAReasonThatDoesNotFit) {
    Canvas* canvas = MakeCanvas();
    auto* rt = MakeRect("Reason", canvas->GetTransform(), {0, 0}, {130, 26});
    auto* t = rt->Owner()->AddComponent<Text>();
    t->fontSize = 26;  // five CJK characters per line, one line
    EXPECT_EQ(FitWithEllipsis(*t, "未系安全带起步"), "未系安全…");
    EXPECT_EQ(FitWithEllipsis(*t, "压线"), "压线");
    EXPECT_EQ(FitWithEllipsis(*t, "abcdefghij"), "abcdefghij");  // ten half-em characters fit exactly
}

TEST_F(TextComponent, PreferredSizesAndRichTextKeptAsWritten) {
    Canvas* canvas = MakeCanvas();
    auto* rt = MakeRect("Label", canvas->GetTransform(), {0, 0}, {60, 30});
    auto* t = rt->Owner()->AddComponent<Text>();
    t->fontSize = 20;
    t->lineSpacing = 1.5f;
    t->text = "<color=#FF0000>检测到您</color>";
    EXPECT_EQ(t->text, "<color=#FF0000>检测到您</color>");
    EXPECT_FLOAT_EQ(t->preferredWidth(), 80);
    EXPECT_FLOAT_EQ(t->preferredHeight(), 60);  // wraps at 60 into two lines of 30
    t->supportRichText = false;
    EXPECT_FLOAT_EQ(t->preferredWidth(), 80 + 23 * 10);
}

}  // namespace
}  // namespace uitest
