/*
 * Checks how toggles in one group switch each other off, which notices they send and in what
 * order. The fixture puts three toggles in a group with the first one on, and each listener
 * appends to a shared log that the tests compare as a whole. The last test uses a toggle outside
 * the group.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace uitest {
namespace {

class Toggles : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas_ = MakeCanvas();
        group_ = canvas_->Owner()->AddComponent<ToggleGroup>();
        for (int i = 0; i < 3; ++i) {
            auto* rt = MakeRect("T" + std::to_string(i), canvas_->GetTransform());
            auto* t = rt->Owner()->AddComponent<Toggle>();
            // Set silently and before the listener is attached, so log_ is empty when a test
            // starts.
            t->SetIsOnWithoutNotify(i == 0);
            t->SetGroup(group_);
            t->onValueChanged.AddListener([this, i](bool on) { log_.push_back(std::to_string(i) + (on ? "+" : "-")); });
            toggles_.push_back(t);
        }
    }
    Canvas* canvas_ = nullptr;
    ToggleGroup* group_ = nullptr;
    std::vector<Toggle*> toggles_;
    // Index plus sign, in order of arrival: "0-" then "2+" means toggle 0 went off before toggle 2
    // came on.
    std::vector<std::string> log_;
};

TEST_F(Toggles, PreviousReportsOffBeforeTheNewOneReportsOn) {
    toggles_[2]->SetIsOn(true);
    EXPECT_EQ(log_, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_FALSE(toggles_[0]->isOn());
    EXPECT_EQ(group_->GetFirstActiveToggle(), toggles_[2]);
}

TEST_F(Toggles, NoNoticeWithoutAChange) {
    toggles_[0]->SetIsOn(true);   // already on
    toggles_[0]->SetIsOn(false);  // the group keeps one on
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(toggles_[0]->isOn());
    toggles_[1]->SetIsOnWithoutNotify(true);  // others go off silently too
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(toggles_[0]->isOn());
    EXPECT_TRUE(toggles_[1]->isOn());
}

TEST_F(Toggles, AllowSwitchOffLetsTheLastOneGo) {
    group_->allowSwitchOff = true;
    toggles_[0]->SetIsOn(false);
    EXPECT_EQ(log_, (std::vector<std::string>{"0-"}));
    EXPECT_FALSE(group_->AnyTogglesOn());
    group_->allowSwitchOff = false;
    // No toggle is on at this point, so the group has to pick one, and toggle 0 comes back on.
    group_->EnsureValidState();
    EXPECT_TRUE(toggles_[0]->isOn());
}

TEST_F(Toggles, WithoutAGroupATogglesFlipsFreely) {
    auto* rt = MakeRect("Free", canvas_->GetTransform());
    auto* t = rt->Owner()->AddComponent<Toggle>();
    int calls = 0;
    // Starts at the opposite of the expected value, so the final check fails if no notice comes.
    bool last = true;
    t->onValueChanged.AddListener([&](bool on) {
        ++calls;
        last = on;
    });
    t->SetIsOn(false);
    // Repeats the value already set, so the count stays at one.
    t->SetIsOn(false);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(last);
}

}  // namespace
}  // namespace uitest
