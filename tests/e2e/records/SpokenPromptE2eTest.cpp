// The record panels end to end: on the selected car's small map an error
// notice from the device service is shown and spoken (the voice asked from
// the service's speech endpoint, cached, played and heard in the mix), the
// host hears the prompt start and end; other cars' notices stay silent. On
// the big map the practice records come from the service.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/E2eGround.h"

#include "devicesim/RecordService.h"
#include "devicesim/SpeechService.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/WaveFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/Utils.h"
#include "panels/SetMessageToText.h"

namespace {

class SpokenPrompt : public E2eGround {
protected:
    SpokenPrompt() : E2eGround("main-road.json") {}

    void SetUp() override {
        E2eGround::SetUp();
        // The screen hears through the main camera, as the app's scene has it.
        engine::SceneObject::Find("Main Camera")->AddComponent<engine::AudioListener>();
        Serve();
        speech_ = std::make_unique<devicesim::SpeechService>(sim());
        records_ = std::make_unique<devicesim::RecordService>(sim());
        engine::Settings::Main().Set(SetMessageToText::kSpeechBaseUrlKey, speech_->BaseUrl());
        engine::AudioMixer::Clear();
    }
    void TearDown() override {
        if (engine::AudioMixer::IsRecording()) engine::AudioMixer::StopRecording();
        engine::Settings::Main().Remove(SetMessageToText::kSpeechBaseUrlKey);
        E2eGround::TearDown();
    }

    SetMessageToText* Records() const { return SetMessageToText::_instance.Get(); }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const auto& call : host_->Calls())
            if (call.method == "onRealPlayAudioStatus")
                out.push_back(nlohmann::json::parse(call.arg.value_or("{}")).value("status", "?"));
        return out;
    }
    std::string PromptText() const {
        engine::SceneObject* prompt = Records() ? Records()->_errorPrompt.Get() : nullptr;
        auto* text = prompt ? prompt->GetComponentInChildren<engine::Text>(true) : nullptr;
        return text ? text->text : "<none>";
    }
    bool PromptShown() const {
        engine::SceneObject* prompt = Records() ? Records()->_errorPrompt.Get() : nullptr;
        return prompt && prompt->ActiveSelf();
    }
    // The loudest 16-bit sample of a WAVE image of the mix.
    static int Peak(const std::vector<std::uint8_t>& wav) {
        auto file = engine::WaveFile::Read(wav);
        if (!file || file->format.bitsPerSample != 16) return -1;
        int peak = 0;
        for (std::size_t i = 0; i + 1 < file->data.size(); i += 2) {
            const auto v = static_cast<std::int16_t>(file->data[i] | file->data[i + 1] << 8);
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        return peak;
    }

    std::unique_ptr<devicesim::SpeechService> speech_;
    std::unique_ptr<devicesim::RecordService> records_;
};

TEST_F(SpokenPrompt, AnErrorNoticeOfTheSelectedCarIsShownSpokenAndHeard) {
    ASSERT_TRUE(StartGround());
    ASSERT_TRUE(StepUntil([&] { return Records() != nullptr && Records()->toast.Get() != nullptr; }));
    map_->SetCarState("DEV101");
    ASSERT_TRUE(StepUntil([&] { return AllState::_currentMap == ESenceInfo::smallMap; }));
    engine::AudioMixer::StartRecording(16000);

    // Another car's notice: nothing shown, nothing asked.
    service().SendError(sim(), "DEV102", "熄火");
    StepGame(0.5);
    EXPECT_FALSE(PromptShown());
    EXPECT_TRUE(speech_->SpokenTexts().empty());

    service().SendError(sim(), "DEV101", "车轮轧线");
    ASSERT_TRUE(StepUntil([&] { return PromptShown(); }));
    EXPECT_EQ(PromptText(), "车轮轧线");
    ASSERT_TRUE(StepUntil([&] { return !engine::AudioMixer::ClipsStarted().empty(); }));
    EXPECT_EQ(speech_->SpokenTexts(), std::vector<std::string>{"车轮压线"});
    EXPECT_EQ(AllState::_errorAudioObj.count("车轮轧线"), 1u);
    ASSERT_TRUE(StepUntil([&] { return !Records()->isPlayWrongDate; }));
    EXPECT_FALSE(PromptShown());
    const std::vector<std::uint8_t> heard = engine::AudioMixer::StopRecording();
    EXPECT_GT(Peak(heard), 1000) << "the prompt's tone is in the mix";
    ASSERT_GE(Statuses().size(), 2u);
    EXPECT_EQ(Statuses().front(), "1");
    EXPECT_EQ(Statuses().back(), "0");

    // The same error again: the held voice, no second request.
    service().SendError(sim(), "DEV101", "车轮轧线");
    ASSERT_TRUE(StepUntil([&] { return engine::AudioMixer::ClipsStarted().size() == 2; }));
    EXPECT_EQ(speech_->SpokenTexts().size(), 1u);
}

TEST_F(SpokenPrompt, ThePracticeRecordsOfTheGroundComeFromTheService) {
    records_->SetPractice("U101", nlohmann::json::array({{{"userName", "张三"}, {"totalScore", "85"},
                                                          {"errDesc", {"压线"}}, {"courseName", "侧方停车"}}}));
    ASSERT_TRUE(StartGround());
    ASSERT_TRUE(StepUntil([&] { return Records() != nullptr && Records()->lianxijilu.Get() != nullptr; }));
    Records()->lianxijilu.Get()->GetComponent<engine::Button>()->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return Records()->WrongGroup.Get() && Records()->WrongGroup.Get()->ChildCount() == 1; }));
    engine::SceneObject* row = Records()->WrongGroup.Get()->Child(0);
    EXPECT_EQ(row->Name(), "张三");
    EXPECT_EQ(row->GetTransform()->Find("xiangmudefen")->Owner()->GetComponent<engine::Text>()->text, "85");
    EXPECT_EQ(records_->Requests(devicesim::RecordService::kPracticePath), 1u);
}

}  // namespace
