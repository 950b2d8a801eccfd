#pragma once
// A car's queue of motion samples, oldest first. A car nearly always holds
// zero or one sample (samples come at 10 Hz, frames at 30), so the first few
// live inside the car itself: queueing and taking a sample touch the car's
// own cache lines and nothing else. Longer queues (a slow frame, a hidden
// car) move to a ring on the heap, which doubles as needed and is kept.
//
// Beside each sample the queue keeps what the car read of it when it was
// queued (its texts were decoded a moment before and are still in cache), so
// playing it a frame later does not go back to the record's texts.
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "livemap/RobotCarStateModel.h"
#include "net/MotionSample.h"

// What a car's step takes from one sample.
struct CarSampleReading {
    bool read = false;        // false: the step reads the sample's texts itself
    bool ownDevice = false;   // the sample's deviceId is the car's
    bool poseOk = false;      // pos and rot both read
    bool stateOk = false;     // info read (only tried once the pose read)
    engine::Vector3 pos;
    engine::Quaternion rot;
    RobotCarStateModel state;
};

class CarSampleQueue {
public:
    static constexpr std::size_t kInline = 2;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MotionSample;
        using difference_type = std::ptrdiff_t;
        using pointer = const MotionSample*;
        using reference = const MotionSample&;

        const_iterator() = default;
        reference operator*() const { return (*q_)[i_]; }
        pointer operator->() const { return &(*q_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }

    private:
        friend class CarSampleQueue;
        const_iterator(const CarSampleQueue* q, std::size_t i) : q_(q), i_(i) {}
        const CarSampleQueue* q_ = nullptr;
        std::size_t i_ = 0;
    };

    CarSampleQueue() = default;
    CarSampleQueue(const CarSampleQueue&) = delete;
    CarSampleQueue& operator=(const CarSampleQueue&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    // The i-th oldest sample.
    const MotionSample& operator[](std::size_t i) const { return Slot(head_ + i).sample; }
    const MotionSample& front() const { return Slot(head_).sample; }
    const MotionSample& back() const { return Slot(head_ + size_ - 1).sample; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // Queued without a reading: the step reads the texts.
    void push_back(MotionSample sample) { push_back(std::move(sample), CarSampleReading{}); }
    void push_back(MotionSample sample, const CarSampleReading& reading) {
        if (size_ == Capacity()) Grow();
        Entry& e = Slot(head_ + size_);
        e.sample = std::move(sample);
        e.reading = reading;
        ++size_;
    }
    // Takes the oldest sample out, with its reading when `reading` is given.
    MotionSample take_front(CarSampleReading* reading = nullptr) {
        Entry& e = Slot(head_);
        if (reading) *reading = e.reading;
        MotionSample oldest = std::move(e.sample);
        head_ = (head_ + 1) & (Capacity() - 1);
        if (--size_ == 0) head_ = 0;
        return oldest;
    }
    void pop_front() { take_front(); }
    void clear() {
        while (!empty()) pop_front();
    }

private:
    struct Entry {
        MotionSample sample;
        CarSampleReading reading;
    };
    std::size_t Capacity() const { return heap_ ? heapCapacity_ : kInline; }
    Entry* Data() { return heap_ ? heap_.get() : inline_; }
    const Entry* Data() const { return heap_ ? heap_.get() : inline_; }
    // Capacities are powers of two, so a ring index is a mask.
    Entry& Slot(std::size_t i) { return Data()[i & (Capacity() - 1)]; }
    const Entry& Slot(std::size_t i) const { return Data()[i & (Capacity() - 1)]; }
    void Grow() {
        const std::size_t capacity = Capacity() * 2;
        auto bigger = std::make_unique<Entry[]>(capacity);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(Slot(head_ + i));
        heap_ = std::move(bigger);
        heapCapacity_ = capacity;
        head_ = 0;
    }

    std::size_t head_ = 0;
    std::size_t size_ = 0;
    Entry inline_[kInline];
    std::unique_ptr<Entry[]> heap_;
    std::size_t heapCapacity_ = 0;
};
