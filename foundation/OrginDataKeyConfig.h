#pragma once
// The key lists of the four origin-data records: each record's property names
// in declaration order, built once on first use and then kept (the same list
// object on every later use). A list that cannot be built reads as null and
// is tried again at the next use.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class OrginDataKeyConfig {
public:
    using KeyList = std::shared_ptr<const std::vector<std::string>>;

    static KeyList CarStateOneStrArry();    // CarStateDataMod_One, 8 keys
    static KeyList CarStateThreeStrArry();  // CarStateDataMod_Three, 64 keys
    static KeyList CarGyroscopeStrArry();   // CarGyroscopeDataMod, 9 keys
    static KeyList CarGPSStrArry();         // CarGPSDataMod, 21 keys

private:
    static std::mutex mLock;
    static KeyList mCarStateStrArry;
    static KeyList mCarStateThreeStrArry;
    static KeyList mCarGyroscopeStrArry;
    static KeyList mCarGPSStrArry;
};
