// The car's sample queue against std::deque: the same samples in the same
// order through every mix of queueing and taking, across the move from the
// car's own slots to the heap ring and around the ring's end.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "livemap/CarSampleQueue.h"
#include "protocol/Smartdevice.pb.h"

namespace {

MotionSample Numbered(int n) {
    auto s = std::make_shared<RobotMotionTrailResult>();
    s->set_timestamp(n);
    return s;
}

void ExpectSame(const CarSampleQueue& q, const std::deque<MotionSample>& model) {
    ASSERT_EQ(q.size(), model.size());
    ASSERT_EQ(q.empty(), model.empty());
    std::size_t i = 0;
    for (const MotionSample& s : q) {
        ASSERT_EQ(s, model[i]) << "at " << i;
        ASSERT_EQ(q[i], model[i]);
        ++i;
    }
    if (!model.empty()) {
        EXPECT_EQ(q.front(), model.front());
        EXPECT_EQ(q.back(), model.back());
    }
}

class QueueMixes : public testing::TestWithParam<int> {};   // the longest run of queueing before taking

TEST_P(QueueMixes, KeepTheOrderOfADeque) {
    std::mt19937 rng(GetParam());
    CarSampleQueue q;
    std::deque<MotionSample> model;
    int next = 0;
    for (int step = 0; step < 2000; ++step) {
        const int burst = std::uniform_int_distribution<int>(0, GetParam())(rng);
        for (int i = 0; i < burst; ++i) {
            MotionSample s = Numbered(next++);
            q.push_back(s);
            model.push_back(s);
        }
        const int take = std::uniform_int_distribution<int>(0, GetParam())(rng);
        for (int i = 0; i < take && !model.empty(); ++i) {
            ASSERT_EQ(q.take_front(), model.front());
            model.pop_front();
        }
        ExpectSame(q, model);
        if (step % 500 == 499) {
            q.clear();
            model.clear();
            ExpectSame(q, model);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Bursts, QueueMixes, testing::Values(1, 3, 5, 9, 40));

// The queue holds its samples, nothing more: a taken or cleared sample is
// let go at once.
TEST(CarSampleQueue, LetsGoOfWhatItNoLongerHolds) {
    CarSampleQueue q;
    std::vector<std::weak_ptr<const RobotMotionTrailResult>> watched;
    for (int i = 0; i < 10; ++i) {
        MotionSample s = Numbered(i);
        watched.push_back(s);
        q.push_back(std::move(s));
    }
    { MotionSample first = q.take_front(); }
    EXPECT_TRUE(watched[0].expired());
    EXPECT_FALSE(watched[1].expired());
    q.clear();
    for (const auto& w : watched) EXPECT_TRUE(w.expired());
    q.push_back(Numbered(99));
    EXPECT_EQ(q.front()->timestamp(), 99);
}

}  // namespace
