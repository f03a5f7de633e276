#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kernel/Message.h"
#include "kernel/QRVException.h"

namespace kxbuffer_test {

std::vector<BYTE> Bytes(const CKXBuffer& buffer) {
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetDataLength());
}

// Runs `body`, which must throw a CQRVException*, and returns its trace.
std::vector<std::string> TraceOf(const std::function<void()>& body) {
    try {
        body();
    } catch (CQRVException* raw) {
        CQRVExceptionPtr e(raw);
        return e->GetTrace();
    }
    ADD_FAILURE() << "no exception";
    return {};
}

TEST(KXBuffer, WritesEveryTypeLittleEndian) {
    CMessage m(1, 0, 0, 0);
    m << BYTE{0xAB} << 'z' << WORD{0x1234} << DWORD{0x01020304} << int{-2} << QRVTIME{0x0000000100000002LL}
      << 1.0 << std::string("a\0b", 3) << std::string() << std::vector<BYTE>{7, 8};
    const std::vector<BYTE> expected = {
        0xAB,                                            // BYTE
        'z',                                             // char
        0x34, 0x12,                                      // WORD
        0x04, 0x03, 0x02, 0x01,                          // DWORD
        0xFE, 0xFF, 0xFF, 0xFF,                          // int -2
        0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // time: low 32 bits first
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // double 1.0
        0x03, 0x00, 0x00, 0x00, 'a',  0x00, 'b',         // string with a zero byte inside
        0x00, 0x00, 0x00, 0x00,                          // empty string
        0x02, 0x00, 0x00, 0x00, 7,    8,                 // vector of BYTE
    };
    EXPECT_EQ(Bytes(m), expected);

    m.Reset();
    BYTE b = 0, c = 0;
    WORD w = 0;
    DWORD d = 0;
    int i = 0;
    QRVTIME t = 0;
    double x = 0;
    std::string s1, s2 = "old";
    std::vector<BYTE> v{1, 2, 3, 4};
    m >> b >> c >> w >> d >> i >> t >> x >> s1 >> s2 >> v;
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(d, 0x01020304u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(t, 0x0000000100000002LL);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(s1, std::string("a\0b", 3));
    EXPECT_EQ(s2, "");
    EXPECT_EQ(v, (std::vector<BYTE>{7, 8}));
    EXPECT_EQ(m.GetOffset(), m.GetDataLength());
}

TEST(KXBuffer, GrowsByTheStepRule) {
    struct Row {
        const char* name;
        DWORD writes;  // one-byte writes into a new message
        DWORD capacity;
    } rows[] = {
        {"a new message holds 1024 bytes", 1024, 1024},
        {"the 1025th byte grows to 32768", 1025, 32768},
        {"exactly 32768 still fits", 32768, 32768},
        {"the first byte past 32768 grows to 65536", 32769, 65536},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CMessage m(1, 0, 0, 0);
        for (DWORD n = 0; n < row.writes; ++n)
            m << BYTE{1};
        EXPECT_EQ(m.GetCapacity(), row.capacity);
        EXPECT_EQ(m.GetDataLength(), row.writes);
    }

    CMessage big(1, 0, 0, 0);
    big << std::vector<BYTE>(100000 - 4, 0);
    EXPECT_EQ(big.GetCapacity(), 131072u);
    EXPECT_EQ(big.GetGrowthStep(), 32768u);

    CKXGrowBuffer grow(4096);
    EXPECT_EQ(grow.GetCapacity(), 1024u);
    EXPECT_EQ(grow.GetGrowthStep(), 4096u);
    grow.SetSize(5000);
    EXPECT_EQ(grow.GetCapacity(), 8192u);
}

// A body of known size grows once: what is written stays, the data length does not move, and
// writes up to the reserved end leave the block where it is.
TEST(KXBuffer, ReserveMakesRoomOnceAndKeepsTheData) {
    CMessage m(1, 0, 0, 0);
    m << DWORD{0xDDCCBBAA};
    m.Reserve(100000);
    EXPECT_EQ(m.GetCapacity(), 100004u);
    EXPECT_EQ(m.GetDataLength(), 4u);
    EXPECT_EQ(m.GetData()[0], 0xAA);
    const BYTE* block = m.GetData();
    m << std::vector<BYTE>(100000 - 4, 7);
    EXPECT_EQ(m.GetData(), block);
    EXPECT_EQ(m.GetDataLength(), 100004u);
    EXPECT_EQ(TraceOf([&] { m.Reserve(0xFFFFFFFFu); }), (std::vector<std::string>{"CKXBuffer::Reserve()"}));
    m.SetPosition(0);
    m.Reserve(10);  // room enough already
    EXPECT_EQ(m.GetCapacity(), 100004u);
}

TEST(KXBuffer, PatchingAnEarlierCountKeepsTheDataLength) {
    CMessage m(1, 0, 0, 0);
    m << DWORD{0} << DWORD{10} << DWORD{20};
    DWORD end = m.SetPosition(0);
    EXPECT_EQ(end, 12u);
    m << DWORD{2};
    EXPECT_EQ(m.SetPosition(end), 4u);
    EXPECT_EQ(m.GetDataLength(), 12u);
    m.SetPosition(8);
    m << QRVTIME{5};  // starts before the end and runs past it
    EXPECT_EQ(m.GetDataLength(), 16u);
    EXPECT_EQ(m.GetData()[0], 2);
}

TEST(KXBuffer, SetSizeFixesLengthAndStopsGrowth) {
    CMessage m(1, 0, 0, 0);
    m << DWORD{0xDDCCBBAA};
    m.SetSize(5000);
    EXPECT_EQ(m.GetDataLength(), 5000u);
    EXPECT_EQ(m.GetCapacity(), 5120u);
    EXPECT_FALSE(m.IsAutoGrow());
    EXPECT_EQ(m.GetData()[0], 0xAA);  // old data kept

    CMessage empty(1, 0, 0, 0);
    empty.SetSize(0);
    EXPECT_EQ(empty.GetDataLength(), 0u);
    EXPECT_EQ(empty.GetCapacity(), 1024u);

    // Fixed: writes stay inside the block and never change the data length.
    empty.SetPosition(1020);
    empty << DWORD{1};
    EXPECT_EQ(empty.GetDataLength(), 0u);
    EXPECT_EQ(TraceOf([&] { empty << BYTE{1}; }), (std::vector<std::string>{"CKXBuffer::operator<<(BYTE)"}));
    EXPECT_EQ(TraceOf([&] { empty.WriteRecord(5); }), (std::vector<std::string>{"CKXBuffer::WriteRecord()"}));
    EXPECT_EQ(empty.GetOffset(), 1024u) << "a refused record leaves the position";
    EXPECT_EQ(TraceOf([&] { empty.SetPosition(1025); }),
              (std::vector<std::string>{"CKXBuffer::SetPosition()"}));
}

TEST(KXBuffer, ShortOrHostileBodiesThrowWithoutAllocating) {
    struct Row {
        const char* name;
        std::vector<BYTE> body;
        std::function<void(CKXBuffer&)> read;
        const char* trace;
    } rows[] = {
        {"DWORD from three bytes",
         {1, 2, 3},
         [](CKXBuffer& b) {
             DWORD d;
             b >> d;
         },
         "CKXBuffer::operator>>(DWORD)"},
        {"time from seven bytes",
         {1, 2, 3, 4, 5, 6, 7},
         [](CKXBuffer& b) {
             QRVTIME t;
             b >> t;
         },
         "CKXBuffer::operator>>(QRVTIME)"},
        {"string count past the data",
         {5, 0, 0, 0, 'a', 'b'},
         [](CKXBuffer& b) {
             std::string s;
             b >> s;
         },
         "CKXBuffer::operator>>(string)"},
        {"string count of 4 GB",
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](CKXBuffer& b) {
             std::string s;
             b >> s;
         },
         "CKXBuffer::operator>>(string)"},
        {"vector count past the data",
         {0, 0, 0, 0x40},
         [](CKXBuffer& b) {
             std::vector<BYTE> v;
             b >> v;
         },
         "CKXBuffer::operator>>(vector<BYTE>)"},
        {"string count cut short",
         {1, 0},
         [](CKXBuffer& b) {
             std::string s;
             b >> s;
         },
         "CKXBuffer::operator>>(string)"},
        {"empty body",
         {},
         [](CKXBuffer& b) {
             BYTE x;
             b >> x;
         },
         "CKXBuffer::operator>>(BYTE)"},
        {"record of 47 bytes from 46", std::vector<BYTE>(46, 1), [](CKXBuffer& b) { b.ReadRecord(47); },
         "CKXBuffer::ReadRecord()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // As a receiver builds it: size fixed, bytes copied in, position back at the start.
        CMessage m(1, 0, 0, 0);
        m.SetSize(static_cast<DWORD>(row.body.size()));
        if (!row.body.empty())
            std::memcpy(m.GetData(), row.body.data(), row.body.size());
        m.Reset();
        EXPECT_EQ(TraceOf([&] { row.read(m); }), std::vector<std::string>{row.trace});
        EXPECT_EQ(m.GetOffset(), 0u) << "a refused read leaves the position";
    }
}

TEST(Message, ReplySwapsAddressesAndKeepsTheSynchronousFlag) {
    CMessage request(42, 56, 1000, 0x0100007F);
    request.SetSpecial(7, 2000, 0x0200000A, 1, 0, 0);
    CMessage reply(42, request);
    EXPECT_EQ(reply.GetCode(), 42);
    EXPECT_EQ(reply.GetDestinationType(), 7);
    EXPECT_EQ(reply.GetDestinationProcess(), 2000u);
    EXPECT_EQ(reply.GetDestinationComputer(), 0x0200000Au);
    EXPECT_EQ(reply.GetSourceType(), 56);
    EXPECT_EQ(reply.GetSourceProcess(), 1000u);
    EXPECT_EQ(reply.GetSourceComputer(), 0x0100007Fu);
    EXPECT_EQ(reply.GetSynchronous(), 1u);
    EXPECT_EQ(reply.GetEmptyReply(), 0u);
    EXPECT_EQ(reply.GetReserved(), 0);
    EXPECT_EQ(reply.GetQueueCommand(), CMessage::kQueueNone);
    EXPECT_EQ(reply.GetDataLength(), 0u);
}

TEST(Message, AssignmentCopiesTheBodyOnly) {
    CMessage source(5, 1, 2, 3);
    source << std::string("body");
    CMessage target(9, 4, 5, 6);
    target.SetSpecial(10, 11, 12, 1, 1, 0);
    target.SetQueueCommand(CMessage::kQueueProcess);
    target << DWORD{1} << DWORD{2} << DWORD{3};

    target = target;  // itself: nothing changes
    EXPECT_EQ(target.GetDataLength(), 12u);
    EXPECT_EQ(target.GetOffset(), 12u);

    target = source;
    EXPECT_EQ(Bytes(target), Bytes(source));
    EXPECT_EQ(target.GetCapacity(), 8u);
    EXPECT_EQ(target.GetOffset(), 0u);
    EXPECT_EQ(target.GetCode(), 9);
    EXPECT_EQ(target.GetDestinationType(), 4);
    EXPECT_EQ(target.GetSourceProcess(), 11u);
    EXPECT_EQ(target.GetSynchronous(), 1u);
    EXPECT_EQ(target.GetEmptyReply(), 1u);
    EXPECT_EQ(target.GetQueueCommand(), CMessage::kQueueProcess);
    std::string s;
    target >> s;
    EXPECT_EQ(s, "body");
    target << BYTE{1};  // still grows
    EXPECT_EQ(target.GetDataLength(), 9u);
}

}  // namespace kxbuffer_test
