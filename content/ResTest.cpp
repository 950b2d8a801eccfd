/*
 * Borrows a loader from ResMgr in Start, queues one template on it, loads one sprite immediately
 * and logs whether that was found.
 */
#include "content/ResTest.h"

#include "content/ResMgr.h"
#include "engine/app/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Sprite.h"

void ResTest::Start() {
    ResMgr::Instance().Init();
    loader = ResMgr::Instance().GetLoader();
    loader->LoadAsync("SelectCourseTypePanel", [self = engine::Weak(this)](bool ok, const engine::Prefab& prefab) {
        if (auto* s = self.Get(); s && ok) engine::Instantiate(prefab, s->GetTransform());
    });
    std::shared_ptr<engine::Sprite> sprite = loader->LoadSync<engine::Sprite>("五项联考_00000");
    engine::Log::Info(sprite ? "五项联考_00000 loaded" : "五项联考_00000 null");
}

void ResTest::OnDestroy() {
    // The loader is still null if Start never ran; otherwise ReturnLoader also resets this member.
    if (loader) ResMgr::Instance().ReturnLoader(loader);
}
