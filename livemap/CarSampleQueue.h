#pragma once
// A car's queue of motion samples, oldest first. A car nearly always holds
// zero or one sample (samples come at 10 Hz, frames at 30), so the first few
// live inside the car itself: queueing and taking a sample touch the car's
// own cache lines and nothing else. Longer queues (a slow frame, a hidden
// car) move to a ring on the heap, which doubles as needed and is kept.
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "net/MotionSample.h"

class CarSampleQueue {
public:
    static constexpr std::size_t kInline = 4;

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
    const MotionSample& operator[](std::size_t i) const { return Slot(head_ + i); }
    const MotionSample& front() const { return Slot(head_); }
    const MotionSample& back() const { return Slot(head_ + size_ - 1); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(MotionSample sample) {
        if (size_ == Capacity()) Grow();
        Slot(head_ + size_) = std::move(sample);
        ++size_;
    }
    // Takes the oldest sample out.
    MotionSample take_front() {
        MotionSample oldest = std::move(Slot(head_));
        head_ = (head_ + 1) & (Capacity() - 1);
        if (--size_ == 0) head_ = 0;
        return oldest;
    }
    void pop_front() { take_front(); }
    void clear() {
        while (!empty()) pop_front();
    }

private:
    std::size_t Capacity() const { return heap_ ? heapCapacity_ : kInline; }
    MotionSample* Data() { return heap_ ? heap_.get() : inline_; }
    const MotionSample* Data() const { return heap_ ? heap_.get() : inline_; }
    // Capacities are powers of two, so a ring index is a mask.
    MotionSample& Slot(std::size_t i) { return Data()[i & (Capacity() - 1)]; }
    const MotionSample& Slot(std::size_t i) const { return Data()[i & (Capacity() - 1)]; }
    void Grow() {
        const std::size_t capacity = Capacity() * 2;
        auto bigger = std::make_unique<MotionSample[]>(capacity);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move(Slot(head_ + i));
        heap_ = std::move(bigger);
        heapCapacity_ = capacity;
        head_ = 0;
    }

    std::size_t head_ = 0;
    std::size_t size_ = 0;
    MotionSample inline_[kInline];
    std::unique_ptr<MotionSample[]> heap_;
    std::size_t heapCapacity_ = 0;
};
