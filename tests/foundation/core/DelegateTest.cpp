/*
 * Checks when two delegates count as equal, and how ActionChain uses that equality to remove
 * entries. Member and function delegates compare by what they call, so a rebuilt one matches; a
 * wrapped lambda matches only its own copies. The chain runs its actions in the order added and
 * tolerates being changed while it runs.
 */
#include "foundation/ActionChain.h"
#include "foundation/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Target {
    // Borrowed, not owned: each test points it at a local vector that records the calls in order.
    std::vector<std::string>* log;
    void A() { log->push_back("A"); }
    void B() { log->push_back("B"); }
    void Take(float v) { log->push_back(std::to_string(int(v))); }
    int Get() const { return 7; }
};
struct Derived : Target {};

void FreeFn() {}
void OtherFn() {}

TEST(Delegate, MemberBindingsCompareByTargetAndMethod) {
    std::vector<std::string> log;
    Target t1{&log}, t2{&log};
    auto a = qorvi::MakeDelegate(&t1, &Target::A);
    EXPECT_EQ(a, qorvi::MakeDelegate(&t1, &Target::A));   // rebuilt for the same handler
    EXPECT_FALSE(a == qorvi::MakeDelegate(&t1, &Target::B));
    EXPECT_FALSE(a == qorvi::MakeDelegate(&t2, &Target::A));
    Derived d;
    d.log = &log;
    // Binding through the derived pointer must equal binding through the base, or a handler
    // registered one way could not be removed the other way.
    EXPECT_EQ(qorvi::MakeDelegate(&d, &Target::A), qorvi::MakeDelegate(static_cast<Target*>(&d), &Target::A));
    EXPECT_EQ(qorvi::MakeDelegate(&t1, &Target::Get)(), 7);
    a();
    qorvi::MakeDelegate(&t1, &Target::Take)(3.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "3"}));
}

TEST(Delegate, FunctionsAndLambdas) {
    EXPECT_EQ(qorvi::MakeDelegate(&FreeFn), qorvi::MakeDelegate(&FreeFn));
    EXPECT_FALSE(qorvi::MakeDelegate(&FreeFn) == qorvi::MakeDelegate(&OtherFn));
    auto body = [] {};
    qorvi::Action l1(body), l2(body);
    qorvi::Action copy = l1;
    EXPECT_EQ(l1, copy);
    EXPECT_FALSE(l1 == l2);  // a lambda has no target/method identity: each wrap is its own
    EXPECT_EQ(qorvi::Action(), nullptr);
    EXPECT_FALSE(l1 == qorvi::Action());
}

TEST(ActionChain, SetAppendRemoveAndRunInOrder) {
    std::vector<std::string> log;
    Target t{&log};
    qorvi::ActionChain chain = qorvi::MakeDelegate(&t, &Target::A);
    chain += qorvi::MakeDelegate(&t, &Target::B);
    chain += qorvi::MakeDelegate(&t, &Target::A);
    chain();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
    // Removal searches from the end, so A, B, A becomes A, B and not B, A.
    chain -= qorvi::MakeDelegate(&t, &Target::A);  // the last one goes
    log.clear();
    chain();
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));
    chain = qorvi::MakeDelegate(&t, &Target::B);  // replaces the chain
    EXPECT_EQ(chain.Count(), 1u);
    chain = nullptr;
    EXPECT_FALSE(chain);
    chain();  // empty: nothing happens
}

TEST(ActionChain, AnActionMayChangeTheChainWhileItRuns) {
    qorvi::ActionChain chain;
    int runs = 0;
    qorvi::Action self;
    // Captures self by reference, because the variable receives its final identity only from this
    // assignment and the removal has to match that one.
    self = qorvi::Action([&] {
        ++runs;
        chain -= self;
        chain += [&] { runs += 10; };
    });
    chain += self;
    chain();
    EXPECT_EQ(runs, 1);  // the appended action waits for the next call
    // Only the appended action is left, so 1 + 10 gives 11.
    chain();
    EXPECT_EQ(runs, 11);
}

}  // namespace
