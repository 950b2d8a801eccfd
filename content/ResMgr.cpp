/*
 * Keeps each loader in one of two lists, free or lent, and moves its ownership between them.
 */
#include "content/ResMgr.h"

#include <algorithm>

#include "engine/core/Routine.h"

void ResMgr::Init() { init_ = true; }

namespace {
engine::Routine CompleteNextFrame(ResMgr* mgr, std::shared_ptr<engine::AsyncOperation> op) {
    co_await engine::NextFrame();
    mgr->Init();
    op->Complete();
}
}  // namespace

std::shared_ptr<engine::AsyncOperation> ResMgr::InitAsync() {
    auto op = engine::AsyncOperation::Create();
    // Calls made before initialisation each start their own routine; running Init again merely
    // sets the same flag.
    if (init_) op->Complete();
    else engine::Routines::Start(CompleteNextFrame(this, op));
    return op;
}

ResLoader* ResMgr::GetLoader() {
    if (free_.empty()) free_.push_back(std::make_unique<ResLoader>());
    lent_.push_back(std::move(free_.back()));
    free_.pop_back();
    // Moving a unique_ptr doesn't move the loader itself, so this address survives growth of
    // either vector.
    return lent_.back().get();
}

void ResMgr::ReturnLoader(ResLoader*& loader) {
    auto it = std::find_if(lent_.begin(), lent_.end(), [&](const auto& l) { return l.get() == loader; });
    // A null or already returned pointer isn't found here, so nothing is recycled, but the
    // caller's pointer is still cleared.
    if (it != lent_.end()) {
        (*it)->Recycle();
        free_.push_back(std::move(*it));
        lent_.erase(it);
    }
    loader = nullptr;
}
