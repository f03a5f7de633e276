#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Crc16.h"
#include "kernel/Format.h"
#include "kernel/P3Parser.h"
#include "kernel/P3Record.h"
#include "kernel/QRVException.h"

namespace p3_record_test {

using Bytes = std::vector<BYTE>;
using Fields = std::vector<std::pair<BYTE, Bytes>>;

// Wire records as they are sent (escaped), written out from the record layout by hand.

// Type 1, no fields.
const Bytes kEmptyType1 = {0x8E, 0x00, 0x0B, 0x00, 0x4B, 0x43, 0x00, 0x00, 0x01, 0x00, 0x8F};
// Type 7, no fields: the checksum's low byte is 0x8D and goes out escaped.
const Bytes kEmptyType7 = {0x8E, 0x00, 0x0B, 0x00, 0x8D, 0xAD, 0x23, 0x00, 0x00, 0x07, 0x00, 0x8F};
// Type 2: tag 1 DWORD 0x01020304, tag 2 text "ab", tag 3 BYTE 7.
const Bytes kTyped = {0x8E, 0x00, 0x1C, 0x00, 0x80, 0xC4, 0x00, 0x00, 0x02, 0x00, 0x01, 0x04, 0x04, 0x03,
                      0x02, 0x01, 0x02, 0x06, 0x02, 0x00, 0x00, 0x00, 'a',  'b',  0x03, 0x01, 0x07, 0x8F};
// Type 3: tag 1 holds 0x8E, tag 2 holds 0x8D 0x8F.
const Bytes kEscapes = {0x8E, 0x00, 0x12, 0x00, 0x9F, 0x33, 0x00, 0x00, 0x03, 0x00, 0x01,
                        0x01, 0x8D, 0xAE, 0x02, 0x02, 0x8D, 0xAD, 0x8D, 0xAF, 0x8F};
// Type 4: tag 4 empty, tag 5 one zero byte.
const Bytes kEmptyField = {0x8E, 0x00, 0x10, 0x00, 0x23, 0xC9, 0x00, 0x00,
                           0x04, 0x00, 0x04, 0x00, 0x05, 0x01, 0x00, 0x8F};
// A discovery request: type 1, tags 1 to 8 empty.
const Bytes kDiscoveryRequest = {0x8E, 0x00, 0x1B, 0x00, 0xA0, 0xC1, 0x00, 0x00, 0x01,
                                 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,
                                 0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00, 0x8F};
// Flags bit 0: 4-byte field lengths; tag 1 "xyz", tag 2 empty.
const Bytes kWide = {0x8E, 0x00, 0x18, 0x00, 0x10, 0xA5, 0x01, 0x00, 0x01, 0x00, 0x01, 0x03,
                     0x00, 0x00, 0x00, 'x',  'y',  'z',  0x02, 0x00, 0x00, 0x00, 0x00, 0x8F};
// Version 5, type 7, tag 9 one byte 1.
const Bytes kVersion5 = {0x8E, 0x05, 0x0E, 0x00, 0xBC, 0x59, 0x00, 0x00, 0x07, 0x00, 0x09, 0x01, 0x01, 0x8F};
// Tag 1 twice: 0x01, then 0x02.
const Bytes kDuplicateTag = {0x8E, 0x00, 0x11, 0x00, 0x2C, 0x43, 0x00, 0x00, 0x01,
                             0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x8F};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes ValueOf(const CP3Field& field) {
    return Bytes(field.GetData(), field.GetData() + field.GetDataLength());
}

Fields FieldsOf(CP3Record& record) {
    Fields fields;
    for (CP3Field* f = record.FieldGetHead(); f != nullptr; f = record.FieldGetNext())
        fields.emplace_back(f->GetTag(), ValueOf(*f));
    return fields;
}

std::vector<std::unique_ptr<CP3Record>> PopAll(CP3Parser& parser) {
    std::vector<std::unique_ptr<CP3Record>> records;
    while (auto record = parser.PopRecord())
        records.push_back(std::move(record));
    return records;
}

std::vector<WORD> TypesOf(const std::vector<std::unique_ptr<CP3Record>>& records) {
    std::vector<WORD> types;
    for (const auto& record : records)
        types.push_back(record->GetType());
    return types;
}

void Feed(CP3Parser& parser, const Bytes& bytes) {
    parser.AddData(bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Damage helpers work on a record before escaping; Escaped frames the result for the wire.
void FixChecksum(Bytes& raw) {
    raw[4] = raw[5] = 0;
    const WORD crc = CCrc16().Calculate(raw.data(), static_cast<int>(raw.size()));
    raw[4] = static_cast<BYTE>(crc);
    raw[5] = static_cast<BYTE>(crc >> 8);
}

void FixLengthAndChecksum(Bytes& raw) {
    raw[2] = static_cast<BYTE>(raw.size());
    raw[3] = static_cast<BYTE>(raw.size() >> 8);
    FixChecksum(raw);
}

Bytes Escaped(Bytes raw) {
    CP3Parser parser;
    return parser.InsertEscapes(raw);
}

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

class CountingListener : public CP3ParserListener {
public:
    void OnRecordsAvailable(CP3Parser* parser) override {
        ++calls;
        if (onRecord)
            onRecord(parser);
    }
    int calls = 0;
    std::function<void(CP3Parser*)> onRecord;
};

// Records that the parser must accept, with what they hold.
struct ParseRow {
    const char* name;
    const Bytes* wire;
    WORD type;
    WORD flags;
    BYTE version;
    Fields fields;
};

const std::vector<ParseRow>& ParseRows() {
    static const std::vector<ParseRow> rows = {
        {"empty type 1", &kEmptyType1, 1, 0, 0, {}},
        {"escaped checksum", &kEmptyType7, 7, 0, 0, {}},
        {"typed values", &kTyped, 2, 0, 0, {{1, {4, 3, 2, 1}}, {2, {2, 0, 0, 0, 'a', 'b'}}, {3, {7}}}},
        {"escaped values", &kEscapes, 3, 0, 0, {{1, {0x8E}}, {2, {0x8D, 0x8F}}}},
        {"empty field", &kEmptyField, 4, 0, 0, {{4, {}}, {5, {0}}}},
        {"discovery request",
         &kDiscoveryRequest,
         1,
         0,
         0,
         {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}}},
        {"4-byte lengths", &kWide, 1, 1, 0, {{1, {'x', 'y', 'z'}}, {2, {}}}},
        {"version kept", &kVersion5, 7, 0, 5, {{9, {1}}}},
        {"later tag replaces earlier", &kDuplicateTag, 1, 0, 0, {{1, {2}}}},
    };
    return rows;
}

void ExpectRecord(CP3Record& record, const ParseRow& row) {
    EXPECT_EQ(record.GetType(), row.type);
    EXPECT_EQ(record.GetFlags(), row.flags);
    EXPECT_EQ(record.GetVersion(), row.version);
    EXPECT_EQ(record.GetFieldCount(), row.fields.size());
    EXPECT_EQ(FieldsOf(record), row.fields);
}

// ---- Building ------------------------------------------------------------------------------------

TEST(P3Record, BuildsFixturesByteForByte) {
    struct Row {
        const char* name;
        WORD type;
        WORD flags;
        Fields fields;  // in the order they are added
        const Bytes* expected;
    };
    const Row rows[] = {
        {"no fields", 1, 0, {}, &kEmptyType1},
        {"checksum byte escaped", 7, 0, {}, &kEmptyType7},
        {"value bytes escaped", 3, 0, {{2, {0x8D, 0x8F}}, {1, {0x8E}}}, &kEscapes},
        {"empty field", 4, 0, {{5, {0}}, {4, {}}}, &kEmptyField},
        {"discovery request",
         1,
         0,
         {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}},
         &kDiscoveryRequest},
        {"4-byte lengths", 1, 1, {{2, {}}, {1, {'x', 'y', 'z'}}}, &kWide},
    };
    CP3Parser parser;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CP3Record* record = parser.BeginCreateRecord(row.type, row.flags);
        ASSERT_NE(record, nullptr);
        for (const auto& [tag, value] : row.fields)
            record->AddField(tag)->WriteBytes(value.data(), static_cast<DWORD>(value.size()));
        Bytes out = {0xEE};
        EXPECT_EQ(parser.EndCreateRecord(out), *row.expected);
    }
}

TEST(P3Record, TypedFieldsGoOutInAscendingTagOrder) {
    CP3Parser parser;
    CP3Record* record = parser.BeginCreateRecord(2, 0);
    *record->AddField(3) << BYTE{7};
    *record->AddField(1) << DWORD{0x01020304};
    *record->AddField(2) << std::string("ab");
    Bytes out;
    EXPECT_EQ(parser.EndCreateRecord(out), kTyped);

    Feed(parser, kTyped);
    auto parsed = parser.PopRecord();
    ASSERT_NE(parsed, nullptr);
    std::string text;
    DWORD number = 0;
    BYTE byte = 0;
    *parsed->FieldFind(2) >> text;
    *parsed->FieldFind(1) >> number;
    *parsed->FieldFind(3) >> byte;
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(number, 0x01020304u);
    EXPECT_EQ(byte, 7);
}

TEST(P3Record, FieldLengthLimits) {
    CCrc16 crc;
    // 255 bytes is the most a 1-byte length says.
    CP3Record largest;
    largest.CreateHeader(1, 0);
    const Bytes value(255, 0x41);
    largest.AddField(6)->WriteBytes(value.data(), 255);
    EXPECT_EQ(largest.BuildRecord(crc), 1);
    ASSERT_EQ(largest.GetRawBytes().size(), 268u);
    EXPECT_EQ(largest.GetLength(), 268);
    EXPECT_EQ(largest.GetRawBytes()[10], 6);
    EXPECT_EQ(largest.GetRawBytes()[11], 0xFF);

    // One more would be cut to its low 8 bits and misread by every receiver: refused, and the
    // parser's slot is free again afterwards.
    CP3Parser parser;
    CP3Record* record = parser.BeginCreateRecord(1, 0);
    const Bytes tooLong(256, 0x41);
    record->AddField(6)->WriteBytes(tooLong.data(), 256);
    Bytes out = {1, 2, 3};
    const auto trace = TraceOf([&] { parser.EndCreateRecord(out); });
    const std::vector<std::string> expected = {"P3 field value longer than 255 bytes",
                                               "CP3Record::BuildRecord()", "CP3Parser::EndCreateRecord()"};
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(out.empty());
    EXPECT_NE(parser.BeginCreateRecord(1, 0), nullptr);

    // With 4-byte lengths the 16-bit record length is the limit.
    CP3Record wide;
    wide.CreateHeader(1, CP3Record::kFlagWideLengths);
    const Bytes big(0xFFFF - 10 - 5 - 1 + 1, 0);
    wide.AddField(1)->WriteBytes(big.data(), static_cast<DWORD>(big.size()));
    EXPECT_EQ(TraceOf([&] { wide.BuildRecord(crc); }).front(), "P3 record longer than 65535 bytes");
    wide.AddField(1)->WriteBytes(big.data(), static_cast<DWORD>(big.size() - 1));
    EXPECT_EQ(wide.BuildRecord(crc), 1);
    EXPECT_EQ(wide.GetLength(), 0xFFFF);
}

TEST(P3Parser, OneRecordUnderConstructionAtATime) {
    CP3Parser parser;
    Bytes out = {1};
    EXPECT_TRUE(parser.EndCreateRecord(out).empty());
    ASSERT_NE(parser.BeginCreateRecord(1, 0), nullptr);
    EXPECT_EQ(parser.BeginCreateRecord(1, 0), nullptr);
    EXPECT_EQ(parser.EndCreateRecord(out), kEmptyType1);
    EXPECT_NE(parser.BeginCreateRecord(1, 0), nullptr);
}

TEST(P3Record, FieldWalk) {
    CP3Record record;
    EXPECT_EQ(record.FieldGetHead(), nullptr);
    EXPECT_EQ(record.FieldGetNext(), nullptr);
    EXPECT_EQ(record.FieldFind(1), nullptr);

    for (BYTE tag : {BYTE{30}, BYTE{10}, BYTE{20}})
        *record.AddField(tag) << DWORD{tag};
    *record.AddField(20) << DWORD{21};  // replaces the first field of tag 20
    EXPECT_EQ(record.GetFieldCount(), 3u);

    DWORD value = 0;
    CP3Field* head = record.FieldGetHead();
    ASSERT_NE(head, nullptr);
    *head >> value;
    EXPECT_EQ(value, 10u);
    // Every hand-out starts reading at the value's start; FieldFind leaves the cursor alone.
    *record.FieldFind(10) >> value;
    EXPECT_EQ(value, 10u);
    *record.FieldFind(30) >> value;
    EXPECT_EQ(value, 30u);
    CP3Field* next = record.FieldGetNext();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTag(), 20);
    *next >> value;
    EXPECT_EQ(value, 21u);
    EXPECT_EQ(record.FieldGetNext()->GetTag(), 30);
    EXPECT_EQ(record.FieldGetNext(), nullptr);
    EXPECT_EQ(record.FieldGetNext(), nullptr);
    EXPECT_EQ(record.FieldFind(15), nullptr);
    EXPECT_EQ(record.FieldFind(255), nullptr);
}

// ---- Receiving -----------------------------------------------------------------------------------

TEST(P3Parser, ParsesFixtures) {
    for (const ParseRow& row : ParseRows()) {
        SCOPED_TRACE(row.name);
        CP3Parser parser;
        Feed(parser, *row.wire);
        auto records = PopAll(parser);
        ASSERT_EQ(records.size(), 1u);
        ExpectRecord(*records[0], row);
        EXPECT_EQ(parser.GetPendingSize(), 0u);
    }
}

// A received record's fields read their values in the record's own bytes: they outlive the
// parser's later reads, a write past a value moves that field into a block of its own without
// touching the field beside it, and the record can be built again for sending.
TEST(P3Parser, AReceivedRecordKeepsItsValuesOfItsOwn) {
    CP3Parser parser;
    Feed(parser, kTyped);
    std::unique_ptr<CP3Record> record = parser.PopRecord();
    ASSERT_NE(record, nullptr);
    for (int i = 0; i < 50; ++i)
        Feed(parser, Concat({kEscapes, kWide}));
    EXPECT_EQ(PopAll(parser).size(), 100u);
    EXPECT_EQ(FieldsOf(*record),
              (Fields{{1, {0x04, 0x03, 0x02, 0x01}}, {2, {0x02, 0x00, 0x00, 0x00, 'a', 'b'}}, {3, {0x07}}}));

    CP3Field* first = record->FieldFind(1);
    first->SetPosition(first->GetDataLength());
    *first << DWORD{0x0A0B0C0D};
    EXPECT_EQ(ValueOf(*first), (Bytes{0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(ValueOf(*record->FieldFind(2)), (Bytes{0x02, 0x00, 0x00, 0x00, 'a', 'b'}));

    record->CreateHeader(2, 0);
    ASSERT_EQ(record->BuildRecord(CCrc16()), 1);
    Bytes built = record->GetRawBytes();
    CP3Parser again;
    Feed(again, Escaped(built));
    auto rebuilt = PopAll(again);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(FieldsOf(*rebuilt[0]), FieldsOf(*record));
}

TEST(P3Parser, EveryPrefixWaitsAndEverySplitParsesTheSame) {
    for (const ParseRow& row : ParseRows()) {
        const Bytes& wire = *row.wire;
        for (size_t split = 0; split <= wire.size(); ++split) {
            SCOPED_TRACE(std::string(row.name) + ", split at " + std::to_string(split));
            CP3Parser parser;
            parser.AddData(wire.data(), static_cast<DWORD>(split));
            if (split < wire.size()) {
                EXPECT_EQ(parser.PopRecord(), nullptr);
                EXPECT_EQ(parser.GetPendingSize(), split);
            }
            parser.AddData(wire.data() + split, static_cast<DWORD>(wire.size() - split));
            auto records = PopAll(parser);
            ASSERT_EQ(records.size(), 1u);
            ExpectRecord(*records[0], row);
        }
        SCOPED_TRACE(std::string(row.name) + ", byte by byte");
        CP3Parser parser;
        for (BYTE b : wire)
            parser.AddData(&b, 1);
        auto records = PopAll(parser);
        ASSERT_EQ(records.size(), 1u);
        ExpectRecord(*records[0], row);
    }
}

TEST(P3Parser, DamageCostsOnlyTheDamagedRecord) {
    // kTyped before escaping is its own wire form: field 1 at 10, field 2 at 16, field 3 at 24,
    // end byte at 27.
    auto damaged = [](const std::function<void(Bytes&)>& change) {
        Bytes raw = kTyped;
        change(raw);
        return Escaped(raw);
    };
    Bytes lostEnd = kTyped;
    lostEnd.pop_back();
    struct Row {
        const char* name;
        Bytes stream;
        std::vector<WORD> types;
        size_t pending;
    };
    const Row rows[] = {
        {"noise before", Concat({{0x00, 0x8F, 0x8D, 0x41, 0x8F}, kEmptyType1}), {1}, 0},
        {"noise between", Concat({kEmptyType1, {0x8F, 0x8F, 0x00}, kEmptyType7}), {1, 7}, 0},
        {"back to back", Concat({kEmptyType7, kEmptyType1, kTyped}), {7, 1, 2}, 0},
        {"noise only", {0x01, 0x8F, 0x8D, 0xFF}, {}, 0},
        {"noise ending in a start byte", {0x01, 0x8F, 0x8E, 0x02}, {}, 2},
        {"lost end byte", Concat({lostEnd, kEmptyType1}), {1}, 0},
        {"checksum low byte altered", Concat({damaged([](Bytes& r) { r[4] ^= 0x01; }), kEmptyType1}), {1}, 0},
        {"checksum high byte altered",
         Concat({damaged([](Bytes& r) { r[5] ^= 0x80; }), kEmptyType1}),
         {1},
         0},
        {"value byte altered", Concat({damaged([](Bytes& r) { ++r[22]; }), kEmptyType1}), {1}, 0},
        {"type altered", Concat({damaged([](Bytes& r) { r[8] = 1; }), kEmptyType1}), {1}, 0},
        {"length field one short",
         Concat({damaged([](Bytes& r) {
                     --r[2];
                     FixChecksum(r);
                 }),
                 kEmptyType1}),
         {1},
         0},
        {"length field one long",
         Concat({damaged([](Bytes& r) {
                     ++r[2];
                     FixChecksum(r);
                 }),
                 kEmptyType1}),
         {1},
         0},
        {"last value reaches the end byte",
         Concat({damaged([](Bytes& r) {
                     r[25] = 2;
                     FixChecksum(r);
                 }),
                 kEmptyType1}),
         {1},
         0},
        {"field length far past the end",
         Concat({damaged([](Bytes& r) {
                     r[11] = 0xFF;
                     FixChecksum(r);
                 }),
                 kEmptyType1}),
         {1},
         0},
        {"tag without its length",
         Concat({Escaped([] {
                     Bytes r = {0x8E, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0x09, 0x8F};
                     FixLengthAndChecksum(r);
                     return r;
                 }()),
                 kEmptyType1}),
         {1},
         0},
        {"4-byte length of 0xFFFFFFFF",
         Concat({Escaped([] {
                     Bytes r = kWide;
                     r[11] = r[12] = r[13] = r[14] = 0xFF;
                     FixChecksum(r);
                     return r;
                 }()),
                 kEmptyType1}),
         {1},
         0},
        {"4-byte length cut by the end byte",
         Concat({Escaped([] {
                     Bytes r = {0x8E, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0x01, 0x00, 0x00, 0x00, 0x8F};
                     FixLengthAndChecksum(r);
                     return r;
                 }()),
                 kEmptyType1}),
         {1},
         0},
        {"ten bytes",
         Concat({{0x8E, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x8F}, kEmptyType1}),
         {1},
         0},
        {"start and end byte only", Concat({{0x8E, 0x8F}, kEmptyType1}), {1}, 0},
        {"escape before the end byte",
         Concat({{0x8E, 0x00, 0x0B, 0x00, 0x4B, 0x43, 0x00, 0x00, 0x01, 0x00, 0x8D, 0x8F}, kEmptyType1}),
         {1},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CP3Parser whole;
        Feed(whole, row.stream);
        EXPECT_EQ(TypesOf(PopAll(whole)), row.types);
        EXPECT_EQ(whole.GetPendingSize(), row.pending);

        CP3Parser byByte;
        std::vector<WORD> types;
        for (BYTE b : row.stream) {
            byByte.AddData(&b, 1);
            for (WORD type : TypesOf(PopAll(byByte)))
                types.push_back(type);
        }
        EXPECT_EQ(types, row.types);
        EXPECT_EQ(byByte.GetPendingSize(), row.pending);
    }
}

TEST(P3Parser, ChecksumMismatchIsTracedWithBothValues) {
    Bytes wrong = kEmptyType1;
    wrong[4] = 0x4A;
    CP3Parser parser;
    SetTraceEnabled(true);
    testing::internal::CaptureStderr();
    Feed(parser, Concat({{0x55}, wrong, kEmptyType7}));
    const std::string trace = testing::internal::GetCapturedStderr();
    SetTraceEnabled(false);
    EXPECT_EQ(trace,
              "P3 parser dropped 1 bytes: before a start byte\r\n"
              "P3 record of 11 bytes dropped: checksum 0x434A received, 0x434B computed\r\n");
    EXPECT_EQ(TypesOf(PopAll(parser)), std::vector<WORD>{7});
}

TEST(P3Parser, PendingBytesAreCappedAtTheLargestRecord) {
    CP3Parser parser;
    // A record of 65535 bytes with every byte between start and end escaped is the longest
    // possible; its bytes before the end byte still wait.
    ASSERT_EQ(CP3Parser::kMaximumPending, 131067u);
    Feed(parser, {0x8E});
    const Bytes block(4096, 0x00);
    size_t fed = 1;
    while (fed + block.size() <= CP3Parser::kMaximumPending) {
        Feed(parser, block);
        fed += block.size();
    }
    const Bytes rest(CP3Parser::kMaximumPending - fed, 0x00);
    Feed(parser, rest);
    EXPECT_EQ(parser.GetPendingSize(), CP3Parser::kMaximumPending);
    // One byte more cannot belong to any record: dropped, and the next record is found.
    Feed(parser, {0x00});
    EXPECT_EQ(parser.GetPendingSize(), 0u);
    Feed(parser, kEmptyType1);
    EXPECT_EQ(TypesOf(PopAll(parser)), std::vector<WORD>{1});
}

TEST(P3Parser, ListenerHearsOfEachRecordAndMayAnswerAtOnce) {
    CP3Parser parser;
    CountingListener listener;
    parser.SetListener(&listener);
    std::vector<WORD> seen;
    std::vector<Bytes> answers;
    listener.onRecord = [&](CP3Parser* p) {
        while (auto record = p->PopRecord()) {
            seen.push_back(record->GetType());
            CP3Record* answer = p->BeginCreateRecord(record->GetType(), 0);
            ASSERT_NE(answer, nullptr);
            Bytes out;
            answers.push_back(p->EndCreateRecord(out));
        }
    };
    Feed(parser, Concat({kEmptyType1, kEmptyType7}));
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(seen, (std::vector<WORD>{1, 7}));
    EXPECT_EQ(answers, (std::vector<Bytes>{kEmptyType1, kEmptyType7}));

    // Refused records do not call it.
    Bytes wrong = kEmptyType1;
    wrong[5] = 0;
    Feed(parser, wrong);
    EXPECT_EQ(listener.calls, 2);
}

TEST(P3Parser, EscapesInPlace) {
    CP3Parser parser;
    struct Row {
        const char* name;
        Bytes plain;
        Bytes escaped;
    };
    const Row rows[] = {
        {"frame bytes kept", {0x8E, 0x8F}, {0x8E, 0x8F}},
        {"every escaped value",
         {0x8E, 0x8D, 0x8E, 0x8F, 0x8C, 0x90, 0x8F},
         {0x8E, 0x8D, 0xAD, 0x8D, 0xAE, 0x8D, 0xAF, 0x8C, 0x90, 0x8F}},
        {"escaped byte not examined again", {0x8E, 0x8D, 0x41, 0x8F}, {0x8E, 0x8D, 0xAD, 0x41, 0x8F}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = row.plain;
        EXPECT_EQ(parser.InsertEscapes(bytes), row.escaped);
        EXPECT_EQ(parser.RemoveEscapes(bytes), row.plain);
    }
    // 0x8D 0xAD comes back as 0x8D and is not taken as a new escape.
    Bytes twice = {0x8E, 0x8D, 0xAD, 0xAE, 0x8F};
    EXPECT_EQ(parser.RemoveEscapes(twice), (Bytes{0x8E, 0x8D, 0xAE, 0x8F}));
}

}  // namespace p3_record_test
