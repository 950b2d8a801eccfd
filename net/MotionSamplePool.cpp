#include "net/MotionSamplePool.h"

#include <vector>

#include "protocol/MessageParse.h"
#include "protocol/Smartdevice.pb.h"

namespace {

constexpr std::size_t kMaxKept = MotionSamplePool::kMaxKept;
constexpr std::size_t kMaxKeptBytes = MotionSamplePool::kMaxKeptBytes;

// One pooled sample: the shared pointer's control block, then the record,
// in one allocation (a sample met cold costs one run of cache lines).
struct Slot {
    static constexpr std::size_t kBlockBytes = 64;
    alignas(std::max_align_t) unsigned char block[kBlockBytes];
    bool measured = false;   // `keep` is decided (else it is when let go)
    bool keep = true;        // false: too big to keep, deleted when let go
    RobotMotionTrailResult record;
};

class Pool {
public:
    static std::shared_ptr<RobotMotionTrailResult> Take(Slot** taken = nullptr) {
        Slot* slot = nullptr;
        if (Pool* pool = Get(); pool && !pool->slots_.empty()) {
            slot = pool->slots_.back();
            pool->slots_.pop_back();
            pool->WarmNext();
        } else {
            slot = new Slot;
        }
        slot->measured = false;
        slot->keep = true;
        if (taken) *taken = slot;
        return std::shared_ptr<RobotMotionTrailResult>(&slot->record, Keep{}, InSlot<char>{slot});
    }

    // Decides, while the record's texts are fresh, whether it goes back.
    static void Filled(Slot& slot) {
        slot.keep = Held(slot.record) <= kMaxKeptBytes;
        slot.measured = true;
    }

private:
    // The record outlives its last holder: the slot goes back (or is
    // deleted) once the control block in it is done with, which is after
    // the last weak pointer too.
    struct Keep {
        void operator()(RobotMotionTrailResult*) const {}
    };

    template <class T>
    struct InSlot {
        using value_type = T;
        explicit InSlot(Slot* s) : slot(s) {}
        template <class U>
        InSlot(const InSlot<U>& other) : slot(other.slot) {}
        T* allocate(std::size_t n) {
            static_assert(sizeof(T) <= Slot::kBlockBytes && alignof(T) <= alignof(std::max_align_t));
            (void)n;   // the control block, once
            return reinterpret_cast<T*>(slot->block);
        }
        void deallocate(T*, std::size_t) { Recycle(slot); }
        template <class U>
        bool operator==(const InSlot<U>& other) const { return slot == other.slot; }
        Slot* slot;
    };

    static void Recycle(Slot* slot) {
        Pool* pool = state_ == kAlive ? &Instance() : nullptr;
        if (pool && !slot->measured) Filled(*slot);
        if (pool && slot->keep && pool->slots_.size() < kMaxKept)
            pool->slots_.push_back(slot);
        else
            delete slot;
    }

    enum State : unsigned char { kUnmade = 0, kAlive, kGone };

    // Samples come in runs (a frame's worth of every car), and a kept record
    // was let go a frame ago: its record, its texts and their storage are
    // three misses one after the other. Asked for ahead, a stage per take,
    // they are in cache when the record's turn comes.
    void WarmNext() const {
        const std::size_t n = slots_.size();
        if (n >= 3) Ask(slots_[n - 3], sizeof(Slot));
        if (n >= 2) ForTexts(slots_[n - 2]->record, [](const std::string& text) { Ask(&text, sizeof(text)); });
        if (n >= 1)
            ForTexts(slots_[n - 1]->record, [](const std::string& text) { Ask(text.data(), text.capacity() + 1); });
    }
    static void Ask(const void* at, std::size_t bytes) {
        const char* p = static_cast<const char*>(at);
        for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(p + i);
    }
    template <class F>
    static void ForTexts(const RobotMotionTrailResult& r, F f) {
        f(r.deviceid());
        f(r.jxid());
        f(r.coursekey());
        f(r.pos());
        f(r.rot());
        f(r.info());
        f(r.clienttype());
        f(r.signal());
    }

    static std::size_t Held(const RobotMotionTrailResult& r) {
        return r.deviceid().capacity() + r.jxid().capacity() + r.coursekey().capacity() + r.pos().capacity() +
               r.rot().capacity() + r.info().capacity() + r.clienttype().capacity() + r.signal().capacity();
    }

    Pool() {
        state_ = kAlive;
        slots_.reserve(kMaxKept);
    }
    ~Pool() {
        state_ = kGone;
        for (Slot* s : slots_) delete s;
    }
    static Pool& Instance() {
        thread_local Pool pool;
        return pool;
    }
    // The pool, made on first use; null once this thread's pool is gone.
    static Pool* Get() { return state_ == kGone ? nullptr : &Instance(); }

    static inline thread_local State state_ = kUnmade;
    std::vector<Slot*> slots_;
};

}  // namespace

std::shared_ptr<RobotMotionTrailResult> MotionSamplePool::Take() { return Pool::Take(); }

std::shared_ptr<RobotMotionTrailResult> MotionSamplePool::Decode(std::string_view bytes, std::string& error) {
    Slot* slot = nullptr;
    std::shared_ptr<RobotMotionTrailResult> sample = Pool::Take(&slot);
    if (auto failed = protocol::ParseInto(*sample, bytes)) {
        error = std::move(failed->text);
        return nullptr;
    }
    Pool::Filled(*slot);
    return sample;
}
