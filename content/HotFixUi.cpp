/*
 * Runs the start-up sequence behind a progress screen: unpack if needed, check the version, ask
 * before downloading, then load resources and switch scene. Each stage starts the next from a
 * patcher callback, while Update polls the patcher for the progress bar and speed. One shared
 * dialog serves every question and error, with its two current actions kept in members. Callbacks
 * hold weak handles, since the component can be destroyed while the patcher is still working.
 */
#include "content/HotFixUi.h"

#include <cstdio>

#include "content/HotPatchManager.h"
#include "content/ResMgr.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/FieldIo.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Texture2D.h"
#include "net/PingUtil.h"

using qorvi::Util::NetworkReachability;
using qorvi::Util::Reachability;

namespace {
std::string Fixed2(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}
void Quit() { engine::Application::Quit(); }
}  // namespace

HotPatchManager& HotFixUi::P() { return patcher ? *patcher : HotPatchManager::Instance(); }

// Covers the widget references only. The dialog's actions, the bound buttons and the loader are
// run-time state and are not passed to io.
void HotFixUi::Fields(engine::FieldIo& io) {
    io("SliderTopTex", SliderTopTex);
    io("CommonTitleName", CommonTitleName);
    io("CommonContent", CommonContent);
    io("infoText", infoText);
    io("speedText", speedText);
    io("commonCanelBtn", commonCanelBtn);
    io("commonConfirmBtn", commonConfirmBtn);
    io("fillAmountImg", fillAmountImg);
    io("CommonConfirm", CommonConfirm);
    io("infoPanel", infoPanel);
    io("testOnLoaded", testOnLoaded);
}

// A widget handle may be empty, in which case the text is dropped; the other widgets here are
// treated the same way, so a scene can leave some out.
void HotFixUi::Status(const std::string& text) {
    if (auto* t = SliderTopTex.Get()) t->text = text;
}

void HotFixUi::HideDialog() {
    if (auto* d = CommonConfirm.Get()) d->SetActive(false);
}

void HotFixUi::Awake() {
    HideDialog();
    HotPatchManager& hot = P();
    hot.SetRoutineHost(this);
    // Both error events are subscribed before unpacking or checking begins, so an early failure
    // still reaches the dialog. The returned ids are kept because OnDestroy needs them to
    // unsubscribe.
    serverInfoErrorId_ = hot.ServerInfoError.Add([self = engine::Weak(this)] {
        if (auto* s = self.Get()) s->ServerInfoError();
    });
    itemErrorId_ = hot.ItemError.Add([self = engine::Weak(this)](const std::string& all) {
        if (auto* s = self.Get()) s->ItemError(all);
    });
    // With nothing to unpack the flow goes straight on; otherwise HotFix runs from the completion
    // callback, so the version check never overlaps the unpacking started here.
    if (!hot.ComputeUnPackFile()) {
        HotFix();
        return;
    }
    Status("解压中...");
    hot.StartUnackFile([self = engine::Weak(this)] {
        if (auto* s = self.Get()) {
            // Unpacking and downloading share this timer. Without the reset, the unpacking time
            // would lower the download speed shown later.
            s->m_SumTime = 0;
            s->HotFix();
        }
    });
}

// Goes on to the version check only when some network is reachable; otherwise both dialog buttons
// quit.
void HotFixUi::HotFix() {
    if (Reachability::Current() != NetworkReachability::NotReachable) {
        CheckVersion();
        return;
    }
    auto quit = [self = engine::Weak(this)] {
        Quit();
        if (auto* s = self.Get()) s->HideDialog();
    };
    OpenCommonConfirm("网络链接失败", "网络链接失败，请检查网络链接是否正常？", quit, quit);
}

void HotFixUi::OpenCommonConfirm(const std::string& v1, const std::string& v2, std::function<void()> p1,
                                 std::function<void()> p2) {
    if (auto* d = CommonConfirm.Get()) d->SetActive(true);
    if (auto* t = CommonTitleName.Get()) t->text = v1;
    if (auto* t = CommonContent.Get()) t->text = v2;
    confirmAction_ = std::move(p1);
    cancelAction_ = std::move(p2);
    // Each button gets one listener that runs the dialog's current action. A
    // listener added while a click is being delivered would run in that same
    // click, so a dialog opened from a button must not bind anew.
    auto bind = [this](engine::Button* b, engine::Handle<engine::Button>& bound, bool confirm) {
        // A button already bound keeps its listener and merely sees the new actions. Binding a
        // different button first clears the listeners it had.
        if (!b || bound.Get() == b) return;
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([self = engine::Weak(this), confirm] {
            auto* s = self.Get();
            if (!s) return;
            // Copied before the call because the action may open another dialog, which overwrites
            // the member while the action is still running. Confirming the patch on a phone with
            // mobile data does exactly that.
            std::function<void()> action = confirm ? s->confirmAction_ : s->cancelAction_;
            if (action) action();
        });
        bound = b;
    };
    bind(commonConfirmBtn.Get(), boundConfirm_, true);
    bind(commonCanelBtn.Get(), boundCancel_, false);
}

void HotFixUi::CheckVersion() {
    P().CheckVersion([self = engine::Weak(this)](bool hot) {
        auto* s = self.Get();
        if (!s) return;
        if (hot) {
            // The size is divided by 1024 for display as M, so a sum of 2560 reads "2.50". The
            // floating-point divisor keeps the fraction.
            HotPatchManager& p = s->P();
            s->OpenCommonConfirm("热更确定",
                                 "当前版本为" + p.CurVersion() + ",有" + Fixed2(p.LoadSumSize() / 1024.0) +
                                     "M大小热更包，是否确定下载？",
                                 [self] { if (auto* s2 = self.Get()) s2->OnClickStartDownLoad(); },
                                 [self] { if (auto* s2 = self.Get()) s2->OnClickCancleDownLoad(); });
        } else {
            s->StartRoutine(s->OnFinish());
        }
    });
}

// A phone on mobile data gets a second question before anything is fetched; every other
// combination starts the download directly.
void HotFixUi::OnClickStartDownLoad() {
    auto platform = engine::Application::platform();
    bool phone = platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::IPhonePlayer;
    if (phone && Reachability::Current() == NetworkReachability::ReachableViaCarrierDataNetwork) {
        auto self = engine::Weak(this);
        OpenCommonConfirm("下载确认", "当前使用的是手机流量，是否继续下载？",
                          [self] { if (auto* s = self.Get()) s->StartDownLoad(); },
                          [self] { if (auto* s = self.Get()) s->OnClickCancleDownLoad(); });
        return;
    }
    StartDownLoad();
}

void HotFixUi::StartDownLoad() {
    Status("下载中...");
    if (auto* panel = infoPanel.Get()) panel->SetActive(true);
    // The patch description is shown only if the patcher has a current patch entry, as
    // CurrentPatches can be null.
    if (auto* t = infoText.Get(); t && P().CurrentPatches()) t->text = P().CurrentPatches()->Des;
    P().SetRoutineHost(this);
    P().StartDownLoadAB([self = engine::Weak(this)] {
        if (auto* s = self.Get()) s->StartOnFinish();
    });
}

void HotFixUi::OnClickCancleDownLoad() { Quit(); }

void HotFixUi::StartOnFinish() { StartRoutine(OnFinish()); }

engine::Routine HotFixUi::OnFinish() {
    engine::Routine init = ResInit();  // named: a temporary in the wait would be released twice
    co_await init;
}

// The real work is the initialisation and the two test loads; the later status texts each
// accompany a one-second wait and nothing else. The waits add up to six seconds, and each gives
// the new text frames in which to be drawn.
engine::Routine HotFixUi::ResInit() {
    co_await engine::Seconds(1);
    Status("加载本地数据... ...");
    ResMgr::Instance().Init();
    co_await engine::Seconds(1);
    loader_ = ResMgr::Instance().GetLoader();
    if (auto* raw = testOnLoaded.Get()) raw->texture = loader_->LoadSync<engine::Texture2D>("testTexture1");
    // A missing asset is only a warning, because CanLoad below decides on its own whether the
    // scene can be entered.
    if (!loader_->LoadAssetSync("LoadingScene")) engine::Log::Warning("HotFixUi: no asset \"LoadingScene\"");
    Status("加载dll... ...");
    co_await engine::Seconds(1);
    Status("加载数据表... ...");
    co_await engine::Seconds(1);
    Status("加载配置... ...");
    co_await engine::Seconds(1);
    Status("初始化地图... ...");
    co_await engine::Seconds(1);
    Status("模拟完成");
    ResMgr::Instance().ReturnLoader(loader_);
    if (engine::SceneManager::CanLoad("LoadingScene"))
        engine::SceneManager::LoadScene("LoadingScene");
    else
        engine::Log::Error("HotFixUi: scene \"LoadingScene\" cannot be loaded");
}

// The speed is an average over the accumulated time, not a momentary rate: 3072 loaded in 2
// seconds shows "1.50 M/S". The test for a positive sum avoids dividing by zero on a first frame
// with no elapsed time.
void HotFixUi::Update() {
    HotPatchManager& hot = P();
    const float dt = engine::Time::DeltaTime();
    if (hot.StartUnPack) {
        m_SumTime += dt;
        if (auto* img = fillAmountImg.Get()) img->SetFillAmount(hot.GetUnpackProgress());
        if (auto* t = speedText.Get())
            t->text = Fixed2(m_SumTime > 0 ? hot.AlreadyUnPackSize() / 1024.0 / m_SumTime : 0.0) + " M/S";
    }
    if (hot.StartDownload) {
        m_SumTime += dt;
        if (auto* img = fillAmountImg.Get()) img->SetFillAmount(hot.GetProgress());
        if (auto* t = speedText.Get())
            t->text = Fixed2(m_SumTime > 0 ? hot.GetLoadSize() / 1024.0 / m_SumTime : 0.0) + " M/S";
    }
}

// Retrying goes through CheckVersion, so the user is still asked before any download starts.
void HotFixUi::ServerInfoError() {
    auto self = engine::Weak(this);
    OpenCommonConfirm("服务器列表获取失败", "服务器列表获取失败，请检查网络链接是否正常？尝试重新下载！",
                      [self] { if (auto* s = self.Get()) s->CheckVersion(); }, [] { Quit(); });
}

void HotFixUi::ItemError(const std::string& all) {
    auto self = engine::Weak(this);
    OpenCommonConfirm("资源下载失败", all + "等资源下载失败，请重新尝试下载！",
                      [self] { if (auto* s = self.Get()) s->AnewDownload(); }, [] { Quit(); });
}

// Retry after failed items: the version is checked again, but a remaining patch downloads without
// a new question because the user has already agreed. If nothing is left to fetch, the flow
// finishes as usual.
void HotFixUi::AnewDownload() {
    P().CheckVersion([self = engine::Weak(this)](bool hot) {
        auto* s = self.Get();
        if (!s) return;
        if (hot) s->StartDownLoad();
        else s->StartRoutine(s->OnFinish());
    });
}

// The ids are valid only for the patcher that issued them, so `patcher` must not change between
// Awake and here. Clearing the routine host keeps the patcher, which may outlive this component,
// from holding on to it.
void HotFixUi::OnDestroy() {
    HotPatchManager& hot = P();
    hot.ServerInfoError.Remove(serverInfoErrorId_);
    hot.ItemError.Remove(itemErrorId_);
    hot.SetRoutineHost(nullptr);
    if (loader_) ResMgr::Instance().ReturnLoader(loader_);
}
