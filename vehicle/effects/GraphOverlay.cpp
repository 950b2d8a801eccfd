/*
 * Records wheel slip in physics steps and plots it in rendered frames. Start builds the canvas,
 * texture and text and collects the wheels; FixedUpdate appends slip samples to each wheel's two
 * buffers and trims them. Update redraws the pixel array from those buffers, uploads it to the
 * texture and refreshes the info line. Start has to run first, since it sizes the pixel array and
 * creates the objects Update writes to.
 */
#include "vehicle/effects/GraphOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/Screen.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "vehicle/car/CarManager.h"

namespace qorvi::Car {

namespace {
// Anchors and pivots the element at its parent's top left corner, so a positive x moves it right
// and a negative y moves it down.
engine::RectTransform* TopLeft(engine::SceneObject* go, engine::Vector2 position) {
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({0, 1});
    rt->SetPivot({0, 1});
    rt->SetAnchoredPosition(position);
    return rt;
}
}  // namespace

void GraphOverlay::Start() {
    if (_built) return;
    _built = true;
    auto* events = engine::SceneObject::Create(KEventSystemName);
    events->AddComponent<engine::EventSystem>();
    auto* canvasObject = engine::SceneObject::Create(KGraphCanvasName);
    canvasObject->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    canvasObject->AddComponent<engine::CanvasScaler>();
    auto* imageObject = engine::SceneObject::Create(KGraphImageName, canvasObject->GetTransform());
    TopLeft(imageObject, {float(KGuiScreenEdgeOffset), float(-KGuiScreenEdgeOffset)});
    // At least one pixel each way, so the texture and the clamps below never get an empty range.
    _widthPixels = std::max(1, static_cast<int>(width * engine::Screen::width()));
    _heightPixels = std::max(1, static_cast<int>(height * engine::Screen::height()));
    _texture = std::make_shared<engine::Texture2D>(_widthPixels, _heightPixels);
    auto* image = imageObject->AddComponent<engine::RawImage>();
    image->texture = _texture;
    image->SetNativeSize();
    // The plain background is kept as its own array, so each redraw can start from a copy of it.
    _pixelsBg.assign(std::size_t(_widthPixels) * _heightPixels, bgColor);
    _pixels = _pixelsBg;
    RebuildWheels();
    auto* textObject = engine::SceneObject::Create(KInfoTextName, canvasObject->GetTransform());
    // Sits directly under the graph: with a 300 pixel image the graph spans y -10 to -310 and the
    // text starts at -310.
    auto* rt = TopLeft(textObject, {float(KGuiScreenEdgeOffset), float(-_heightPixels - KGuiScreenEdgeOffset)});
    rt->SetSizeDelta({float(_widthPixels), float(KInfoFontSize * 2)});
    auto* text = textObject->AddComponent<engine::Text>();
    text->font = "Arial.ttf";
    text->fontSize = KInfoFontSize;
    _speedText = text;
}

// Drops the recorded samples along with the old list. It has to be called again when vehicleBody
// is set or changed after Start, and without a body the list stays empty.
void GraphOverlay::RebuildWheels() {
    wheelConfigs.clear();
    engine::Rigidbody* body = vehicleBody.Get();
    if (!body) return;
    for (engine::WheelCollider* w : body->Owner()->GetComponentsInChildren<engine::WheelCollider>(true)) {
        WheelConfig c;
        c.collider = w;
        wheelConfigs.push_back(std::move(c));
    }
}

// Number of samples worth storing: the visible window, the time-travel shift and one spare. With a
// 0.02 s step, a 2 s window and no shift that is 100 + 0 + 1 = 101.
std::size_t GraphOverlay::KeepCount() const {
    const float step = engine::Time::FixedDeltaTime();
    if (step <= 0) return 0;
    const auto n = static_cast<std::size_t>(std::max(0.0f, widthSeconds / step));
    const auto t = static_cast<std::size_t>(std::max(0.0f, timeTravel / step));
    return n + t + 1;
}

void GraphOverlay::FixedUpdate() {
    // Recording stops while the view is shifted in time, so the curves hold still under
    // inspection.
    if (std::fabs(timeTravel) >= KMaxRecordTimeTravel) return;
    const std::size_t keep = KeepCount();
    for (WheelConfig& c : wheelConfigs) {
        engine::WheelCollider* w = c.collider.Get();
        engine::WheelHit hit;
        // A wheel off the ground adds nothing, so its curve joins the samples before and after the
        // jump without a gap.
        if (!w || !w->GetGroundHit(hit)) continue;
        c.longData.push_back(hit.forwardSlip);
        c.latData.push_back(hit.sidewaysSlip);
        // Older samples can no longer be drawn.
        if (c.longData.size() > keep) c.longData.erase(c.longData.begin(), c.longData.end() - keep);
        if (c.latData.size() > keep) c.latData.erase(c.latData.begin(), c.latData.end() - keep);
    }
}

void GraphOverlay::Update() {
    if (!_built) return;
    Draw();
    if (_texture) {
        _texture->SetPixels32(_pixels);
        _texture->Apply();
    }
    engine::Rigidbody* body = vehicleBody.Get();
    engine::Text* text = _speedText.Get();
    if (!body || !text) return;
    float rpm = 0;
    auto& manager = qorvi::Manager::CarManager::Instance();
    // The engine speed stays 0 until the car manager is initialised, as its car state is read only
    // after that.
    if (manager.IsInited()) rpm = manager.GetCurCarState().CurEngineRpmSpeed();
    char line[160];
    // The factor 3.6 turns m/s into km/h, so 10 m/s shows as 36.00.
    std::snprintf(line, sizeof line, "速度: %.2f Km/h  转速: %.2f r/min", body->velocity.Magnitude() * 3.6, double(rpm));
    text->text = line;
}

void GraphOverlay::HorizontalLine(int y, engine::Color32 color) {
    y = std::clamp(y, 0, _heightPixels - 1);
    for (int x = 0; x < _widthPixels; ++x) _pixels[std::size_t(y) * _widthPixels + x] = color;
}

void GraphOverlay::Line(int x0, int y0, int x1, int y1, engine::Color32 color) {
    const int dx = x1 - x0, dy = y1 - y0;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    const std::size_t size = _pixels.size();
    for (int i = 0; i <= steps; ++i) {
        // Equal end points give zero steps; the guard avoids 0/0 and one pixel is still drawn.
        const double f = steps ? double(i) / steps : 0.0;
        const long x = std::lrint(x0 + dx * f);  // half to even
        const long y = std::lrint(y0 + dy * f);
        // Clamps the flat index rather than x and y, which keeps the write inside the array.
        const long index = std::clamp<long>(y * _widthPixels + x, 0, long(size) - 1);
        _pixels[std::size_t(index)] = color;
    }
}

void GraphOverlay::Draw() {
    if (_pixels.empty()) return;
    // Wipes the previous frame's curves.
    _pixels = _pixelsBg;
    const int middle = _heightPixels / 2;
    HorizontalLine(middle, zeroColor);
    // Pixels per unit of slip: 300 pixels over a range of 3 give 100, so the guides lie at rows
    // 250 and 50 around the middle row 150.
    const int guide = static_cast<int>(_heightPixels / heightMeters);
    HorizontalLine(middle + guide, guidesColor);
    HorizontalLine(middle - guide, guidesColor);
    const float step = engine::Time::FixedDeltaTime();
    if (step <= 0) return;
    const long n = static_cast<long>(widthSeconds / step);
    const long t = static_cast<long>(timeTravel / step);
    // Maps a sample to a pixel, with s at the left edge and slip 0 at mid-height. On 300 rows with
    // range 3, slip 1 gives (1 + 1.5) / 3 * 300 = 250, on the upper guide; values out of range
    // stick to the border.
    auto place = [&](long i, long s, float value, int& x, int& y) {
        x = std::clamp(static_cast<int>(step * (i - s) / widthSeconds * _widthPixels), 0, _widthPixels - 1);
        y = std::clamp(static_cast<int>((value + heightMeters / 2) / heightMeters * _heightPixels), 0,
                       _heightPixels - 1);
    };
    auto curve = [&](const std::vector<float>& data, engine::Color32 color) {
        // The window ends t samples before the newest one and reaches back at most n samples. A
        // short buffer starts at sample 0, and fewer than two samples draw nothing.
        const long end = long(data.size()) - t;
        const long s = std::max(0L, end - n);
        for (long i = s + 1; i < end; ++i) {
            int xa, ya, xb, yb;
            place(i - 1, s, data[std::size_t(i - 1)], xa, ya);
            place(i, s, data[std::size_t(i)], xb, yb);
            Line(xa, ya, xb, yb, color);
        }
    };
    for (const WheelConfig& c : wheelConfigs) {
        if (!c.visible) continue;
        curve(c.longData, forwardColor);
        curve(c.latData, sidewaysColor);
    }
}

}  // namespace qorvi::Car
