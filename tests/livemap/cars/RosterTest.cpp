// The map manager's roster sync without servers: cars made from a car
// template for the roster, their cards, departures, the card filter, name
// masking and the delayed actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponentTypes.h"
#include "livemap/AllSprite.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/WebGlMger.h"
#include "livemap/WebRequest.h"
#include "net/AllState.h"
#include "net/WebCarPageInfoResult.h"
#include "panels/UpdateInfomation.h"

using engine::SceneObject;
using engine::Transform;

namespace {

constexpr float kDt = 1.0f / 30.0f;

// Builds a panel, a sprite set and a map manager with a hidden car template for each test. Tests
// put records into the static roster, run UpdateCarPointData or JoinCar on the map, and read the
// resulting cards back through the static helpers below.
class RosterTest : public testing::Test {
protected:
    RosterTest() {
        engine::Log::SetStderr(false);
        engine::ui::RegisterComponentTypes();
        // Runs before the components are created, so they start from an empty roster whatever the
        // test before left in the static state.
        Reset();
        panel = SceneObject::Create("Canvas")->AddComponent<UpdateInfomation>();
        sprites = SceneObject::Create("AllSprite")->AddComponent<AllSprite>();
        auto texture = std::make_shared<engine::Texture2D>(2, 2);
        // The order matters: the sprites are taken by position. CardFace expects the first one for
        // the brake state none and the third one for onBreak.
        for (const char* name : {"normal", "unused", "braked"}) {
            auto sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 2, 2), engine::Vector2(0.5f, 0.5f));
            sprite->name = name;
            sprites->_carNumberSprite.push_back(sprite);
        }
        map = SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
        // Joining is refused while this is false, so it is set here to let tests add cars without
        // loading an area first.
        map->isLoaded = true;
        map->_carTemplate = Template();
        // One frame lets the new components start up before a test body uses them.
        loop.Step(kDt);
    }
    ~RosterTest() override { Reset(); }

    // The roster, the selection and the departure list are static and outlive a fixture, so they
    // are put back both before and after each test. The coach's device list of WebRequest is not
    // among them; a test that fills it must clear it itself.
    static void Reset() {
        AllState::StudentPage.Clear();
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_currentStudentDeviceID.clear();
        AllState::_isShowPlate = true;
        WebCarPageInfoResult::NeedDeleteStudentList.clear();
    }

    // A hidden car template laid out as the content package's.
    static SceneObject* Template() {
        // Returns the object and not its transform, so a call can be followed either by
        // AddComponent or by GetTransform for the next level down.
        auto child = [](Transform* parent, const char* name) { return SceneObject::Create(name, parent); };
        SceneObject* root = SceneObject::Create("Car");
        Transform* offset = child(root->GetTransform(), "CarOffset")->GetTransform();
        Transform* wheels = child(child(offset, "car1")->GetTransform(), "wheels")->GetTransform();
        for (const char* w : {"WheelLeft1", "WheelLeft2", "WheelRight1", "WheelRight2"}) child(wheels, w);
        Transform* plates = child(child(offset, "sdn_chepai")->GetTransform(), "CanvasChePai")->GetTransform();
        // The plate on the body has its own Forward and Back texts. They are separate from the two
        // plain children of the same names under the root's Canvas further down.
        child(plates, "Forward")->AddComponent<engine::Text>();
        child(plates, "Back")->AddComponent<engine::Text>();
        Transform* canvas = child(root->GetTransform(), "Canvas")->GetTransform();
        child(canvas, "Image");
        SceneObject* card = child(canvas, "ImageMoby");
        card->AddComponent<engine::Image>();
        card->AddComponent<engine::Button>();
        child(card->GetTransform(), "Text")->AddComponent<engine::Text>();
        child(card->GetTransform(), "TextName")->AddComponent<engine::Text>();
        child(canvas, "Button")->AddComponent<engine::Button>();
        child(canvas, "Forward");
        child(canvas, "Back");
        // The template itself stays inactive, while JoinText expects the car made from it to be
        // active, so the map has to switch each copy on.
        root->SetActive(false);
        return root;
    }

    // Returns a pointer to the record the roster now owns. Tests change the record through it
    // between two syncs; it must not be used once the id has been removed from the roster.
    static StudentPageInfo* Add(const std::string& id, const std::string& plate, const std::string& name,
                                EBreakState brake = EBreakState::none) {
        auto record = std::make_unique<StudentPageInfo>();
        record->Deviceid = id;
        record->CarNumber = plate;
        record->StuName = name;
        record->breakStatus = brake;
        // The record is moved away here, so the local pointer is empty afterwards and the result
        // has to be looked up again.
        AllState::StudentPage.Add(id, std::move(record));
        return AllState::StudentPage.Find(id);
    }
    CarController* Car(const std::string& id) const {
        auto it = map->cars.find(id);
        // Gives null both for an id without an entry and for an entry whose car has been
        // destroyed, since the map holds handles. A test that needs to tell the two apart must
        // look at map->cars.
        return it == map->cars.end() ? nullptr : it->second.Get();
    }
    static std::string TextAt(CarController* car, const std::string& path) {
        Transform* t = car && car->canvas ? car->canvas->Find(path) : nullptr;
        auto* text = t ? t->Owner()->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "<none>";
    }
    static std::string Face(CarController* car) {
        Transform* t = car && car->canvas ? car->canvas->Find("ImageMoby") : nullptr;
        auto* image = t ? t->Owner()->GetComponent<engine::Image>() : nullptr;
        // The sprite's name stands for the picture, so the names given in the constructor are what
        // the tests compare.
        return image && image->sprite() ? image->sprite()->name : "<none>";
    }
    static bool CardShown(CarController* car) {
        Transform* t = car && car->canvas ? car->canvas->Find("ImageMoby") : nullptr;
        // Looks at the card's own flag, not at its parents'. A null car or a car without a card
        // counts as not shown, so an EXPECT_FALSE on it does not prove that the car exists.
        return t && t->Owner()->ActiveSelf();
    }

    engine::Loop loop{engine::ManualClock{}};
    // Plain pointers to components that live on scene objects; the fixture does not delete them.
    UpdateInfomation* panel = nullptr;
    AllSprite* sprites = nullptr;
    WebGlMger* map = nullptr;
};

// The text form of JoinCar.
struct JoinCase {
    const char* name;
    const char* data;
    const char* id;        // the car made; empty: none
    const char* plate;
    const char* student;
    const char* logged;    // empty: no format message
};
// RosterTest already is a testing::Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class JoinText : public RosterTest, public testing::WithParamInterface<JoinCase> {};

TEST_P(JoinText, MakesTheCarWithItsCard) {
    const JoinCase& c = GetParam();
    // The capture has to exist before JoinCar runs, because the messages are written during that
    // call.
    engine::LogCapture log;
    map->JoinCar(c.data);
    if (*c.logged) {
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // An empty expected id means the text is refused. Stopping here keeps the card checks below
    // from running on a null car.
    if (!*c.id) {
        EXPECT_TRUE(map->cars.empty());
        return;
    }
    CarController* car = Car(c.id);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->Owner()->Name(), c.id);
    EXPECT_TRUE(car->Owner()->ActiveSelf());
    EXPECT_EQ(TextAt(car, "ImageMoby/Text"), c.plate);
    EXPECT_EQ(TextAt(car, "ImageMoby/TextName"), c.student);
    EXPECT_FLOAT_EQ(car->GetTransform()->Position().y, -5);
    // The other direction of the log check: well-formed text must not produce the format message.
    if (!*c.logged) {
        EXPECT_FALSE(log.Contains("JoinCar 参数格式"));
    }
}

// The text is split at underscores and must give exactly three parts. "D1_A_1_Li" gives four, so
// the plate and the name are dropped, but a car for D1 is still made with an empty card. "_A1_Li"
// has three parts but an empty id, so no car is made.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinText,
    testing::Values(JoinCase{"ThreeParts", "D1_粤A1_张三", "D1", "粤A1", "张三", ""},
                    JoinCase{"TwoParts", "D1_粤A1", "D1", "", "", "JoinCar 参数格式 不正确 缺少车牌号"},
                    JoinCase{"FourParts", "D1_A_1_Li", "D1", "", "", "JoinCar 参数格式 不正确 缺少车牌号"},
                    JoinCase{"EmptyId", "_A1_Li", "", "", "", "空的id"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RosterTest, NothingJoinsBeforeTheFirstAreaOrWithoutATemplate) {
    map->isLoaded = false;
    map->JoinCar("D1_A1_Li");
    EXPECT_TRUE(map->cars.empty());
    // Loading is switched back on before the template is taken away, so the second refusal can
    // come only from the empty template.
    map->isLoaded = true;
    map->_carTemplate = {};
    engine::LogCapture log;
    map->JoinCar("D1_A1_Li");
    EXPECT_TRUE(map->cars.empty());
    EXPECT_TRUE(log.Contains("车辆预制体为空"));
}

// Joined with underscores these fields would read "D1_A_1_Li_Na", which has five parts and would
// lose both plate and name. The sync therefore has to hand over the fields of a record without
// going through the text form of JoinCar.
TEST_F(RosterTest, TheRosterSyncKeepsUnderscoresInPlatesAndNames) {
    Add("D1", "A_1", "Li_Na");
    map->UpdateCarPointData();
    EXPECT_EQ(TextAt(Car("D1"), "ImageMoby/Text"), "A_1");
    EXPECT_EQ(TextAt(Car("D1"), "ImageMoby/TextName"), "Li_Na");
}

// Card faces follow the brake state: none and onBreak set them, the moving states keep them.
struct FaceCase {
    EBreakState first, then;
    const char* face;
};
class CardFace : public RosterTest, public testing::WithParamInterface<FaceCase> {};

// The first sync makes the car with the first state, the second one finds it present and updates
// it. The record is changed in place in between, as new data for a known device would do.
TEST_P(CardFace, FollowsTheBrakeState) {
    StudentPageInfo* record = Add("D1", "A1", "Li", GetParam().first);
    map->UpdateCarPointData();
    record->breakStatus = GetParam().then;
    map->UpdateCarPointData();
    EXPECT_EQ(Face(Car("D1")), GetParam().face);
}

// The last two cases start from different faces and move to a passing state. Each must keep the
// face it had, so a fixed face for Breaking or UnBreaking would show up in one of them.
INSTANTIATE_TEST_SUITE_P(States, CardFace,
                         testing::Values(FaceCase{EBreakState::none, EBreakState::onBreak, "braked"},
                                         FaceCase{EBreakState::onBreak, EBreakState::none, "normal"},
                                         FaceCase{EBreakState::onBreak, EBreakState::Breaking, "braked"},
                                         FaceCase{EBreakState::none, EBreakState::UnBreaking, "normal"}));

TEST_F(RosterTest, AKnownCarGetsItsNameAgainButKeepsItsPlate) {
    StudentPageInfo* record = Add("D1", "A1", "Li");
    map->UpdateCarPointData();
    CarController* car = Car("D1");
    record->StuName = "Wang";
    record->CarNumber = "B2";
    map->UpdateCarPointData();
    // The same pointer proves that the second sync updated the car and did not replace it.
    EXPECT_EQ(Car("D1"), car);
    EXPECT_EQ(TextAt(car, "ImageMoby/TextName"), "Wang");
    // The plate is written when the car is made and is not touched later, so "B2" does not reach
    // the card.
    EXPECT_EQ(TextAt(car, "ImageMoby/Text"), "A1");
    // Masking is applied when a sync writes the name, so switching it on needs another sync before
    // "Wang" turns into "W**".
    map->isLiveBroadcast = true;
    map->UpdateCarPointData();
    EXPECT_EQ(TextAt(car, "ImageMoby/TextName"), "W**");
}

TEST_F(RosterTest, ATemplatesOwnControllerKeepsItsSettings) {
    // Here the template carries a controller of its own, unlike the one the fixture lays out.
    // Copies must use that one with its settings and not get a fresh one with defaults.
    auto* preset = map->_carTemplate->AddComponent<CarController>();
    preset->UseCarCache = false;
    preset->_WheelDefRoSpeed = 250;
    Add("D1", "A1", "Li");
    map->UpdateCarPointData();
    CarController* car = Car("D1");
    ASSERT_NE(car, nullptr);
    // A second controller would leave the preset values on one component and the record on the
    // other.
    EXPECT_EQ(car->Owner()->GetComponents<CarController>().size(), 1u);
    EXPECT_FALSE(car->UseCarCache);
    EXPECT_FLOAT_EQ(car->_WheelDefRoSpeed, 250);
    EXPECT_EQ(car->mStudentPageInfo->Deviceid, "D1");
}

TEST_F(RosterTest, ACarDestroyedElsewhereIsMadeAgain) {
    Add("D1", "A1", "Li");
    map->UpdateCarPointData();
    // Destroys the car without telling the map, whose entry for D1 now holds an empty handle. The
    // next sync has to treat such an entry as no car at all.
    engine::Object::DestroyImmediate(Car("D1")->Owner());
    map->UpdateCarPointData();
    ASSERT_NE(Car("D1"), nullptr);
    EXPECT_EQ(TextAt(Car("D1"), "ImageMoby/Text"), "A1");
}

// Covers the three kinds of departed id: D2 has a record and a car, D3 has a car but no record any
// more, and D4 has neither. D1 has not departed and must be left alone.
TEST_F(RosterTest, DeparturesRemoveRecordsAndCarsOnlyForRosterDevices) {
    Add("D1", "A1", "Li");
    Add("D2", "A2", "Wu");
    Add("D3", "A3", "Ma");
    map->UpdateCarPointData();
    // A handle turns null when its object is destroyed, so it can be asked after the sync, when a
    // plain pointer would dangle.
    engine::Handle<SceneObject> hidden = Car("D2")->Owner();
    // An inactive car must be found and removed like a visible one.
    hidden->SetActive(false);
    AllState::StudentPage.Remove("D3");   // a departure the roster no longer holds: its car stays
    // D4 has neither record nor car.
    WebCarPageInfoResult::NeedDeleteStudentList = {"D2", "D3", "D4"};
    map->UpdateCarPointData();
    EXPECT_EQ(hidden.Get(), nullptr);
    EXPECT_EQ(Car("D2"), nullptr);
    EXPECT_FALSE(AllState::StudentPage.ContainsKey("D2"));
    EXPECT_NE(Car("D3"), nullptr);
    EXPECT_NE(Car("D1"), nullptr);
    // The list is emptied by the sync, including the ids for which nothing could be done, so the
    // same departures are not handled again next time.
    EXPECT_TRUE(WebCarPageInfoResult::NeedDeleteStudentList.empty());
    // A departed device without a car still leaves the roster.
    Add("D5", "A5", "Zu");
    WebCarPageInfoResult::NeedDeleteStudentList = {"D5"};
    map->UpdateCarPointData();
    EXPECT_FALSE(AllState::StudentPage.ContainsKey("D5"));
}

TEST_F(RosterTest, TheSelectedDevicesNewCarOpensItsDetailAgain) {
    AllState::_currentStudentDeviceID = "D1";
    // Selection and view are set before the car exists. The sync must notice that the new car is
    // the selected one, which the log line shows, and leave both values as they were.
    AllState::_currentMap = ESenceInfo::smallMap;
    Add("D1", "A1", "Li");
    engine::LogCapture log;
    map->UpdateCarPointData();
    EXPECT_TRUE(log.Contains("currentid=D1,carid=D1"));
    EXPECT_EQ(AllState::_currentStudentDeviceID, "D1");
    EXPECT_EQ(AllState::_currentMap, ESenceInfo::smallMap);
}

TEST_F(RosterTest, TheCardFilterShowsTheCoachsOwnCars) {
    for (const char* id : {"D1", "D2", "D3"}) Add(id, "A", "N");
    // Set before the first sync, so the cars are made with their cards hidden.
    AllState::_isShowPlate = false;
    map->UpdateCarPointData();
    for (const char* id : {"D1", "D2", "D3"}) EXPECT_FALSE(CardShown(Car(id))) << id;
    // This is a reference to the list of a shared instance that outlives the test, so it is
    // cleared at the start and again at the end.
    auto& own = WebRequest::Instance()->CoachDeviceIDList;
    own.clear();
    // With the filter on and an empty list, no car counts as the coach's own, so the cards stay
    // hidden and are not all shown.
    map->SetCarCardState(true);
    for (const char* id : {"D1", "D2", "D3"}) EXPECT_FALSE(CardShown(Car(id))) << id;
    own = {"D2"};
    map->SetCarCardState(true);
    EXPECT_FALSE(CardShown(Car("D1")));
    EXPECT_TRUE(CardShown(Car("D2")));
    // Switching the filter off shows the cards of other coaches' cars too, not just the one that
    // was hidden by the call before.
    map->SetCarCardState(false);
    for (const char* id : {"D1", "D2", "D3"}) EXPECT_TRUE(CardShown(Car(id))) << id;
    own.clear();
}

struct MaskCase {
    const char* name;
    const char* shown;
};
// MaskName is static and needs no map, so these cases run without the roster fixture.
class Mask : public testing::TestWithParam<MaskCase> {};

TEST_P(Mask, KeepsTheFirstCharacter) { EXPECT_EQ(WebGlMger::MaskName(GetParam().name), GetParam().shown); }

// The first character is kept whole, not the first byte: 张 takes three bytes in UTF-8 and the
// escaped one takes four. Two stars follow whatever the length, so "张三丰" and "Li" both get two,
// and an empty name becomes just the stars.
INSTANTIATE_TEST_SUITE_P(Names, Mask,
                         testing::Values(MaskCase{"张三丰", "张**"}, MaskCase{"Li", "L**"}, MaskCase{"", "**"},
                                         MaskCase{"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80**"},
                                         MaskCase{"é", "é**"}));

// Surrounding spaces and letter case are ignored, but the word has to be "true"; "1" and an empty
// text both read as false.
TEST(ReadFlag, TrueInAnyCaseOnly) {
    EXPECT_TRUE(WebGlMger::ReadFlag("true"));
    EXPECT_TRUE(WebGlMger::ReadFlag(" TRUE "));
    EXPECT_TRUE(WebGlMger::ReadFlag("True"));
    EXPECT_FALSE(WebGlMger::ReadFlag("false"));
    EXPECT_FALSE(WebGlMger::ReadFlag("1"));
    EXPECT_FALSE(WebGlMger::ReadFlag(""));
}

// Action 1 is due at 1.0 s but is replaced at 0.5 s by action 2, due at 1.5 s. Actions 3 and 4 are
// due at 1.0 s and do not replace each other. The loop runs to about 1.7 s, which gives 3, 4, 2.
TEST_F(RosterTest, OnlyTheLatestDisposableDelayRuns) {
    std::vector<int> ran;
    map->DelayDispose(1.0f, [&] { ran.push_back(1); });
    loop.StepFor(0.5, kDt);
    map->DelayDispose(1.0f, [&] { ran.push_back(2); });
    map->Delay(0.5f, [&] { ran.push_back(3); });
    map->Delay(0.5f, [&] { ran.push_back(4); });
    loop.StepFor(1.2, kDt);
    EXPECT_EQ(ran, (std::vector<int>{3, 4, 2}));
}

// Sets a call state on a roster record and another one on the panel, because RemoveAllPhoneState
// has to clear both places and also drop the panel's stored call text.
TEST_F(RosterTest, CallStatesAreClearedOnTheRosterAndThePanel) {
    Add("D1", "A1", "Li")->callState = NewECallState::AlreadyAnswer;
    panel->SetCallStateNow(NewECallState::call);
    panel->ServerCallStr = "r1";
    map->RemoveAllPhoneState();
    EXPECT_EQ(AllState::StudentPage.Find("D1")->callState, NewECallState::none);
    EXPECT_EQ(panel->CallStateNow(), NewECallState::none);
    EXPECT_FALSE(panel->ServerCallStr.has_value());
}

TEST_F(RosterTest, ChildSearchAndCameraTargetOnlyWhileFlyingToACar) {
    Add("D1", "A1", "Li");
    map->UpdateCarPointData();
    Transform* root = Car("D1")->GetTransform();
    EXPECT_EQ(WebGlMger::FindChild(root, "TextName")->Owner()->Name(), "TextName");
    // The search takes a path as well as a bare name at any depth, and both forms lead to the same
    // transform.
    EXPECT_EQ(WebGlMger::FindChild(root, "ImageMoby/TextName"), WebGlMger::FindChild(root, "TextName"));
    EXPECT_EQ(WebGlMger::FindChild(root, "Nope"), nullptr);

    SceneObject* cam = SceneObject::Create("cam");
    map->control = cam->AddComponent<CameraControl>();
    // The camera is in its starting state here, so the call is ignored and the target stays null.
    // After ActionState is set to ToSmall, the same call with the same root takes effect.
    map->SetCarmeraTarget(root);
    EXPECT_EQ(map->control->targetObject.Get(), nullptr);
    map->control->ActionState = CameraMoveState::CameraMoveState_ToSmall;
    map->SetCarmeraTarget(root);
    EXPECT_EQ(map->control->targetObject.Get(), root);
    // SetFirst: the car and the car view's distances; an unknown id leaves the camera.
    ASSERT_TRUE(map->SetFirst("D1"));
    EXPECT_FLOAT_EQ(map->control->maxDistance, 20);
    EXPECT_FLOAT_EQ(map->control->minDistance, 10);
    engine::LogCapture log;
    // A failed lookup returns false and must not clear first, which still points at D1's car from
    // the call before.
    EXPECT_FALSE(map->SetFirst("D9"));
    EXPECT_TRUE(log.Contains("当前ID：D9 找不到车辆"));
    EXPECT_EQ(map->first.Get(), Car("D1"));
}

}  // namespace
