#include "net/MotionSamplePool.h"

#include <vector>

#include "protocol/Smartdevice.pb.h"

namespace {

constexpr std::size_t kMaxKept = MotionSamplePool::kMaxKept;
constexpr std::size_t kMaxKeptBytes = MotionSamplePool::kMaxKeptBytes;

class Pool {
public:
    static std::shared_ptr<RobotMotionTrailResult> Take() {
        RobotMotionTrailResult* record = nullptr;
        if (Pool* pool = Get(); pool && !pool->records_.empty()) {
            record = pool->records_.back();
            pool->records_.pop_back();
        } else {
            record = new RobotMotionTrailResult;
        }
        return std::shared_ptr<RobotMotionTrailResult>(record, Recycle{}, BlockAlloc<char>{});
    }

private:
    struct Recycle {
        void operator()(RobotMotionTrailResult* record) const {
            Pool* pool = state_ == kAlive ? &Instance() : nullptr;
            if (pool && pool->records_.size() < kMaxKept && Held(*record) <= kMaxKeptBytes)
                pool->records_.push_back(record);
            else
                delete record;
        }
    };

    template <class T>
    struct BlockAlloc {
        using value_type = T;
        BlockAlloc() = default;
        template <class U>
        BlockAlloc(const BlockAlloc<U>&) {}
        T* allocate(std::size_t n) {
            const std::size_t bytes = n * sizeof(T);
            if (Pool* pool = state_ == kAlive ? &Instance() : nullptr;
                pool && bytes == pool->blockSize_ && !pool->blocks_.empty()) {
                void* block = pool->blocks_.back();
                pool->blocks_.pop_back();
                return static_cast<T*>(block);
            }
            return static_cast<T*>(::operator new(bytes));
        }
        void deallocate(T* p, std::size_t n) {
            const std::size_t bytes = n * sizeof(T);
            Pool* pool = state_ == kAlive ? &Instance() : nullptr;
            if (pool && pool->blockSize_ == 0) pool->blockSize_ = bytes;
            if (pool && bytes == pool->blockSize_ && pool->blocks_.size() < kMaxKept) {
                pool->blocks_.push_back(p);
                return;
            }
            ::operator delete(p);
        }
        template <class U>
        bool operator==(const BlockAlloc<U>&) const { return true; }
    };

    enum State : unsigned char { kUnmade = 0, kAlive, kGone };

    static std::size_t Held(const RobotMotionTrailResult& r) {
        return r.deviceid().capacity() + r.jxid().capacity() + r.coursekey().capacity() + r.pos().capacity() +
               r.rot().capacity() + r.info().capacity() + r.clienttype().capacity() + r.signal().capacity();
    }

    Pool() { state_ = kAlive; }
    ~Pool() {
        state_ = kGone;
        for (RobotMotionTrailResult* r : records_) delete r;
        for (void* b : blocks_) ::operator delete(b);
    }
    static Pool& Instance() {
        thread_local Pool pool;
        return pool;
    }
    // The pool, made on first use; null once this thread's pool is gone.
    static Pool* Get() { return state_ == kGone ? nullptr : &Instance(); }

    static inline thread_local State state_ = kUnmade;
    std::vector<RobotMotionTrailResult*> records_;
    std::vector<void*> blocks_;
    std::size_t blockSize_ = 0;
};

}  // namespace

std::shared_ptr<RobotMotionTrailResult> MotionSamplePool::Take() { return Pool::Take(); }
