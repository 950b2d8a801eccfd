/*
 * Drains the queue of template loads one per frame in a routine started by StartLoad. The routine
 * remembers the generation number it started with, and Recycle raises that number, so an old run
 * ends at its next check instead of consuming entries queued after the recycle.
 */
#include "content/ResLoader.h"

#include "engine/app/Log.h"
#include "engine/core/Routine.h"

engine::Prefab ResLoader::LoadPrefabSync(const std::string& path) { return engine::Resources::LoadTemplate(path); }

bool ResLoader::LoadAssetSync(const std::string& path) { return engine::Resources::Exists(path); }

void ResLoader::LoadAsync(const std::string& path, Listener listener) {
    queue_.push_back({path, std::move(listener)});
}

namespace {
engine::Routine RunQueue(ResLoader* loader, std::shared_ptr<int> generation, int started,
                         std::function<bool(ResLoader*)> step) {
    while (true) {
        co_await engine::NextFrame();
        if (*generation != started) co_return;  // recycled meanwhile
        if (!step(loader)) co_return;
    }
}
}  // namespace

void ResLoader::StartLoad() {
    if (loading_ || queue_.empty()) return;
    loading_ = true;
    engine::Routines::Start(RunQueue(this, generation_, *generation_, [](ResLoader* self) {
        if (self->queue_.empty()) {
            // Cleared only on the frame that finds the queue empty. Until then StartLoad returns
            // at once, and new entries are picked up by this run.
            self->loading_ = false;
            return false;
        }
        // Moved out before the listener runs, so a listener may queue further loads or call
        // Recycle without disturbing this entry.
        Pending next = std::move(self->queue_.front());
        self->queue_.pop_front();
        engine::Prefab prefab = engine::Resources::LoadTemplate(next.path);
        if (!prefab) engine::Log::Warning("ResLoader: no template \"" + next.path + "\"");
        // A failed load is reported too, with ok false and an empty prefab.
        if (next.listener) next.listener(static_cast<bool>(prefab), prefab);
        return true;
    }));
}

void ResLoader::Recycle() {
    queue_.clear();
    loading_ = false;
    ++*generation_;
}
