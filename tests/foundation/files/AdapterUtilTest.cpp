/*
 * Checks that the adapter list contains a loopback interface and that the log reports the number
 * of adapters and their details.
 */
#include "foundation/AdapterUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/Log.h"

namespace {

TEST(AdapterUtil, ListsTheLoopbackAndLogsEachInterface) {
    engine::Log::SetStderr(false);
    engine::LogCapture log;
    auto adapters = AdapterUtil::GetAdapterInfo();
    engine::Log::SetStderr(true);
    auto lo = std::find_if(adapters.begin(), adapters.end(), [](const NetworkAdapter& a) { return a.type == "Loopback"; });
    ASSERT_NE(lo, adapters.end());
    EXPECT_TRUE(log.Contains("适配器个数：" + std::to_string(adapters.size())));
    EXPECT_TRUE(log.Contains("---------------------第0个适配器信息---------------------"));
    EXPECT_TRUE(log.Contains("描述信息：" + lo->name));
    // An adapter has exactly one type line but may list several DNS servers, hence equality here
    // and a lower bound below.
    EXPECT_EQ(log.Count("类型："), adapters.size());
    EXPECT_GE(log.Count("DNS 服务器IP地址："), adapters.size());
}

}  // namespace
