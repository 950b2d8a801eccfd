// Pooled sample records: a record goes back only once nothing refers to its
// control block (a weak pointer outliving the sample keeps it out), comes
// back empty of the previous sample, and a record that held long texts is
// not kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/MotionSamplePool.h"
#include "protocol/Smartdevice.pb.h"

namespace {

std::string Bytes(const std::string& id, const std::string& pos, std::int64_t time) {
    RobotMotionTrailResult s;
    s.set_deviceid(id);
    s.set_pos(pos);
    s.set_timestamp(time);
    return s.SerializeAsString();
}

std::shared_ptr<RobotMotionTrailResult> Decode(const std::string& bytes) {
    std::string error;
    auto s = MotionSamplePool::Decode(bytes, error);
    EXPECT_TRUE(s) << error;
    return s;
}

TEST(SamplePool, AWeakPointerKeepsItsRecordOutOfThePool) {
    auto first = Decode(Bytes("D1", R"({"x":1})", 1));
    const RobotMotionTrailResult* firstRecord = first.get();
    std::weak_ptr<RobotMotionTrailResult> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());
    // While the weak pointer lives, new samples get other records.
    auto second = Decode(Bytes("D2", R"({"x":2})", 2));
    EXPECT_NE(second.get(), firstRecord);
    EXPECT_EQ(second->deviceid(), "D2");
    second.reset();
    watch.reset();
    // Now the first record may come back, empty of what it held.
    for (int i = 0; i < 3; ++i) {
        auto again = Decode(Bytes("D3", "", 3 + i));
        EXPECT_EQ(again->deviceid(), "D3");
        EXPECT_EQ(again->pos(), "");
        EXPECT_EQ(again->timestamp(), 3 + i);
    }
}

TEST(SamplePool, ARecordThatHeldLongTextsIsNotKept) {
    const std::string big(MotionSamplePool::kMaxKeptBytes + 1, 'x');
    auto small = Decode(Bytes("D0", "{}", 0));
    const RobotMotionTrailResult* smallRecord = small.get();
    auto large = Decode(Bytes("D1", big, 1));
    small.reset();   // kept
    large.reset();   // deleted, not kept
    // The pool gives back the small one, not the large one let go after it.
    auto next = Decode(Bytes("D2", "{}", 2));
    EXPECT_EQ(next.get(), smallRecord);
    EXPECT_EQ(next->deviceid(), "D2");
}

TEST(SamplePool, BytesThatDoNotDecodeGiveTheError) {
    std::string error;
    EXPECT_FALSE(MotionSamplePool::Decode(std::string("\x0a\x05" "ab", 4), error));
    EXPECT_NE(error.find("RobotMotionTrailResult"), std::string::npos) << error;
}

}  // namespace
