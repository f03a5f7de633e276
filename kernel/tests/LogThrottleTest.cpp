// The log throttle: a flood of one kind of line becomes its first line and one summary per window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/LogThrottle.h"

namespace log_throttle_test {

using namespace std::chrono_literals;

class LogThrottleTest : public ::testing::Test {
protected:
    std::vector<std::string> m_lines;
    CLogThrottle m_throttle{[this](const std::string& line) { m_lines.push_back(line); }, 60s};
    CLogThrottle::Clock::time_point m_start = CLogThrottle::Clock::now();
};

TEST_F(LogThrottleTest, AFloodBecomesItsFirstLineAndOneSummaryPerWindow) {
    for (int i = 0; i < 20000; ++i)
        m_throttle.Write("refused", "refused " + std::to_string(i), m_start + std::chrono::milliseconds(i));
    EXPECT_EQ(m_lines, std::vector<std::string>{"refused 0"});

    // The first line after the window tells what was held back, then comes itself.
    m_throttle.Write("refused", "refused late", m_start + 61s);
    ASSERT_EQ(m_lines.size(), 3u);
    EXPECT_EQ(m_lines[1], "19999 more like this within 60 s: refused 1");
    EXPECT_EQ(m_lines[2], "refused late");
}

TEST_F(LogThrottleTest, KindsCountApartAndFlushTellsTheEndOfAFlood) {
    m_throttle.Write("a", "a 1", m_start);
    m_throttle.Write("b", "b 1", m_start);
    m_throttle.Write("a", "a 2", m_start + 1s);
    m_throttle.Write("a", "a 3", m_start + 2s);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"a 1", "b 1"}));

    // Within the window nothing is owed yet; after it, only kinds with held lines speak.
    m_throttle.Flush(false, m_start + 30s);
    EXPECT_EQ(m_lines.size(), 2u);
    m_throttle.Flush(false, m_start + 61s);
    ASSERT_EQ(m_lines.size(), 3u);
    EXPECT_EQ(m_lines[2], "2 more like this within 60 s: a 2");
    m_throttle.Flush(true, m_start + 62s);
    EXPECT_EQ(m_lines.size(), 3u);

    // A summary already given is not given again; a kind whose window passed speaks at once,
    // and a line held back is told by the final flush.
    m_throttle.Write("b", "b 2", m_start + 63s);
    m_throttle.Write("b", "b 3", m_start + 64s);
    m_throttle.Flush(true, m_start + 65s);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"a 1", "b 1", "2 more like this within 60 s: a 2", "b 2",
                                                 "1 more like this within 60 s: b 3"}));
}

TEST_F(LogThrottleTest, ABurstOfAKindIsWrittenBeforeItsLinesAreCounted) {
    CLogThrottle throttle([this](const std::string& line) { m_lines.push_back(line); }, 60s, 3);
    for (int i = 0; i < 1000; ++i)
        throttle.Write("gap", "gap " + std::to_string(i), m_start + std::chrono::milliseconds(i));
    throttle.Write("other", "other 0", m_start + 2s);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"gap 0", "gap 1", "gap 2", "other 0"}));

    // A new window writes its burst again, after the summary of the last one.
    for (int i = 0; i < 5; ++i)
        throttle.Write("gap", "late " + std::to_string(i), m_start + 61s);
    throttle.Flush(true, m_start + 62s);
    EXPECT_EQ(m_lines, (std::vector<std::string>{"gap 0", "gap 1", "gap 2", "other 0",
                                                 "997 more like this within 60 s: gap 3", "late 0", "late 1",
                                                 "late 2", "2 more like this within 60 s: late 3"}));
}

TEST_F(LogThrottleTest, TheDestructorTellsWhatIsOwed) {
    std::vector<std::string> lines;
    {
        CLogThrottle throttle([&](const std::string& line) { lines.push_back(line); }, 60s);
        throttle.Write("k", "one");
        throttle.Write("k", "two");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "1 more like this within 60 s: two"}));
}

}  // namespace log_throttle_test
