/*
 * Delivers a sample by a stored function pointer where possible, otherwise through the event bus.
 * Attach notes a listener's direct call; Find looks the device id up in a hash table, and on a
 * miss Learn asks the bus whether that listener is alone. Expect and Send share Find, so the first
 * usually fills the route the second needs. The statics have no lock, so calls must come from one
 * thread.
 */
#include "net/MotionSampleBus.h"

#include <any>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/MotionSample.h"
#include "protocol/Smartdevice.pb.h"

namespace {

using qorvi::Manager::EventManager;
using Direct = MotionSampleBus::Direct;

// Device id -> the straight way to its only listener (or none: through the
// bus), learnt on a device's first sample after any change of the bus.
class Routes {
public:
    static Routes& Instance() {
        static Routes routes;
        return routes;
    }

    Direct Find(std::string_view key) {
        const EventManager& bus = EventManager::Instance();
        // Empties the table before it is read, so no route outlives the bus state it was learnt
        // in.
        if (stale_ || learntAt_ != bus.Changes()) Forget(bus.Changes());
        if (key.size() > MotionSampleBus::kMaxDirectKey) return {};
        const std::uint32_t hash = Hash(key);
        const std::size_t mask = table_.size() - 1;
        // The mask works because the size is a power of two: hash 130 in 64 slots starts at slot
        // 2, then tries 3. The search ends because Learn keeps at least half the slots free.
        std::size_t i = hash & mask;
        for (; table_[i].used; i = (i + 1) & mask) {
            const Route& r = table_[i];
            if (r.hash == hash && r.length == key.size() && std::memcmp(r.key, key.data(), key.size()) == 0)
                return r.direct;
        }
        return Learn(key, hash, i);
    }

    void Attach(std::string_view key, const EventManager::OnEvent& listener, Direct direct) {
        attached_[std::string(key)] = Attached{listener, direct};
        stale_ = true;
    }

    void Detach(std::string_view key, const void* self) {
        auto found = attached_.find(std::string(key));
        // A late Detach by a replaced listener must not remove its successor.
        if (found == attached_.end() || found->second.direct.self != self) return;
        attached_.erase(found);
        stale_ = true;   // no straight call may reach it from here on
    }

private:
    struct alignas(64) Route {
        std::uint32_t hash = 0;
        std::uint8_t length = 0;
        bool used = false;
        char key[MotionSampleBus::kMaxDirectKey] = {};
        Direct direct;
    };
    struct Attached {
        EventManager::OnEvent listener;
        Direct direct;
    };

    Routes() : table_(kFirstSize) {}

    static std::uint32_t Hash(std::string_view key) {
        std::uint32_t h = 2166136261u;   // FNV-1a
        for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }

    void Forget(std::uint64_t changes) {
        // Clearing the marks is enough, as Learn overwrites the other fields; the table keeps its
        // grown size.
        if (used_ > 0)
            for (Route& r : table_) r.used = false;
        used_ = 0;
        learntAt_ = changes;
        stale_ = false;
    }

    Direct Learn(std::string_view key, std::uint32_t hash, std::size_t free) {
        // Stays empty if nothing is attached or the listener is not alone. That answer is stored
        // too, so the bus is not asked again for each sample.
        Direct direct;
        auto found = attached_.find(std::string(key));
        if (found != attached_.end() && EventManager::Instance().IsOnlyListener(key, found->second.listener))
            direct = found->second.direct;
        // In 64 slots the 33rd route (66 > 64) doubles the table, and the free slot found by the
        // caller must be searched for again.
        if ((used_ + 1) * 2 > table_.size()) {
            Grow();
            free = Hash(key) & (table_.size() - 1);
            while (table_[free].used) free = (free + 1) & (table_.size() - 1);
        }
        Route& r = table_[free];
        r.used = true;
        r.hash = hash;
        // Find turns away keys over 40 bytes, so the length fits a byte and the copy fits the
        // array.
        r.length = static_cast<std::uint8_t>(key.size());
        std::memcpy(r.key, key.data(), key.size());
        r.direct = direct;
        ++used_;
        return direct;
    }

    void Grow() {
        std::vector<Route> old(table_.size() * 2);
        old.swap(table_);
        const std::size_t mask = table_.size() - 1;
        for (const Route& r : old) {
            if (!r.used) continue;
            // The mask has changed, so each route is placed anew from its stored hash.
            std::size_t i = r.hash & mask;
            while (table_[i].used) i = (i + 1) & mask;
            table_[i] = r;
        }
    }

    static constexpr std::size_t kFirstSize = 64;
    std::vector<Route> table_;
    std::size_t used_ = 0;
    std::uint64_t learntAt_ = 0;
    bool stale_ = true;
    std::unordered_map<std::string, Attached> attached_;
};

void Deliver(std::string_view key, Direct direct, const EventManager::Param& param) {
    if (direct.call)
        direct.call(direct.self, param);
    else
        EventManager::Instance().Send(key, param);
}

}  // namespace

void MotionSampleBus::Attach(std::string_view deviceId, const EventManager::OnEvent& listener, Direct direct) {
    if (!direct.call) return;
    Routes::Instance().Attach(deviceId, listener, direct);
}

void MotionSampleBus::Detach(std::string_view deviceId, const void* self) { Routes::Instance().Detach(deviceId, self); }

void MotionSampleBus::Expect(std::string_view deviceId) {
    if (deviceId.empty()) return;
    const Direct direct = Routes::Instance().Find(deviceId);
    if (direct.warm) direct.warm(direct.self);
}

void MotionSampleBus::Send(std::shared_ptr<RobotMotionTrailResult> sample) {
    static EventManager::Param reused{std::any(MotionSample())};
    static bool inUse = false;
    const std::string_view key = sample->deviceid();   // the record lives while the parameter holds it
    const Direct direct = Routes::Instance().Find(key);
    // True when a listener sends during a delivery; reusing the array would swap the sample under
    // the outer listeners.
    if (inUse) {
        Deliver(key, direct, {std::any(MotionSample(std::move(sample)))});
        return;
    }
    MotionSample& held = *std::any_cast<MotionSample>(&reused[0]);
    held = std::move(sample);
    inUse = true;
    // Runs on a throw too; otherwise inUse would stay set and the sample would stay held.
    struct Release {
        MotionSample& held;
        ~Release() {
            held.reset();
            inUse = false;
        }
    } release{held};
    Deliver(key, direct, reused);
}
