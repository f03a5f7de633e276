#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel/QRVException.h"

namespace qrvexception_test {

// Five nested frames; the innermost raises a foreign exception.
void Level5() {
    QRV_TRY {
        throw std::runtime_error("lost on the way");
    }
    QRV_CATCH("CTest::Level5()")
}
void Level4() {
    QRV_TRY {
        Level5();
    }
    QRV_CATCH("CTest::Level4()")
}
void Level3() {
    QRV_TRY {
        Level4();
    }
    QRV_CATCH("CTest::Level3()")
}
void Level2() {
    QRV_TRY {
        Level3();
    }
    QRV_CATCH("CTest::Level2()")
}
int Level1() {
    QRV_TRY {
        Level2();
        return 1;
    }
    QRV_CATCH("CTest::Level1()")
}

int Recurse(int depth) {
    QRV_TRY {
        if (depth == 0)
            ThrowQRVException("Bottom()");
        return Recurse(depth - 1);
    }
    QRV_CATCH("CTest::Recurse()")
}

TEST(QRVException, ForeignExceptionBecomesTraceInnermostFirst) {
    try {
        Level1();
        FAIL() << "no exception";
    } catch (CQRVException* raw) {
        CQRVExceptionPtr e(raw);
        EXPECT_EQ(e->GetTrace(),
                  (std::vector<std::string>{"CTest::Level5()", "CTest::Level4()", "CTest::Level3()",
                                            "CTest::Level2()", "CTest::Level1()"}));
        EXPECT_EQ(e->TraceText().substr(0, 17), "CTest::Level5()\r\n");
    }
}

TEST(QRVException, RecursionAddsOneEntryPerFrame) {
    try {
        Recurse(9);
        FAIL() << "no exception";
    } catch (CQRVException* raw) {
        CQRVExceptionPtr e(raw);
        ASSERT_EQ(e->GetTrace().size(), 11u);
        EXPECT_EQ(e->GetTrace().front(), "Bottom()");
        for (size_t i = 1; i < 11; ++i)
            EXPECT_EQ(e->GetTrace()[i], "CTest::Recurse()");
    }
}

TEST(QRVException, OutermostHandlerReportsAndKeepsGoing) {
    std::vector<std::string> reported;
    auto report = [&](CQRVExceptionPtr e) { reported = e->GetTrace(); };
    EXPECT_FALSE(QRVRunOutermost(
        "CConsoleApp::Run()", [] { Level2(); }, report));
    EXPECT_EQ(reported.back(), "CConsoleApp::Run()");
    EXPECT_EQ(reported.size(), 5u);
    EXPECT_TRUE(QRVRunOutermost(
        "CConsoleApp::Run()", [] {}, report));
}

}  // namespace qrvexception_test
