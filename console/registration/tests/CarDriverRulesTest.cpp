// The competitor editor's rules that need no server: the work-item queue, how three typed
// transponders are stored, the generated registrations and the driver-identification idSlots.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/Crc16.h"
#include "console/registration/CarDriverRules.h"

namespace cardriverrules_test {

// Lower case without leading zeros, so the length varies: 0 gives "0" and 0xBEEF gives "beef".
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

TEST(CarDriverRulesTest, TypedTranspondersAreStoredWithoutRepeatsOrGaps) {
    constexpr DWORD A = 1001, B = 1002, C = 1003;
    struct Case {
        DWORD typed[3];
        DWORD stored[3];
    };
    // A repeat is dropped and a third number moves into an empty second place, so {A, 0, C}
    // becomes {A, C, 0}. An empty first place is kept: {0, 0, C} becomes {0, C, 0}, not {C, 0, 0}.
    const Case cases[] = {
        {{A, B, A}, {A, B, 0}}, {{A, A, B}, {A, B, 0}}, {{A, B, B}, {A, B, 0}}, {{A, A, A}, {A, 0, 0}},
        {{0, B, 0}, {0, B, 0}}, {{0, 0, C}, {0, C, 0}}, {{A, 0, C}, {A, C, 0}}, {{A, B, C}, {A, B, C}},
    };
    for (const Case& row : cases) {
        // The function changes its arguments in place, so it works on copies and a failure message
        // can still print the typed numbers.
        DWORD t1 = row.typed[0], t2 = row.typed[1], t3 = row.typed[2];
        DedupeTransponders(t1, t2, t3);
        EXPECT_EQ(t1, row.stored[0]) << row.typed[0] << "," << row.typed[1] << "," << row.typed[2];
        EXPECT_EQ(t2, row.stored[1]) << row.typed[0] << "," << row.typed[1] << "," << row.typed[2];
        EXPECT_EQ(t3, row.stored[2]) << row.typed[0] << "," << row.typed[1] << "," << row.typed[2];
    }
}

TEST(CarDriverRulesTest, RegistrationsJoinCrcAndTimePart) {
    CCrc16 crc;
    const unsigned sum = crc.CalculateString("12Open");
    // Only the tick count's low 16 bits count, and the product is cut to 16 bits.
    EXPECT_EQ(GenerateRegistration(crc, "12Open", 0x12345), Hex(sum) + Hex((0x2345u * sum) & 0xFFFFu));
    // One tick more adds the CRC once to the product, so the 16-bit results differ unless the CRC
    // is 0, the case tested next.
    EXPECT_NE(GenerateRegistration(crc, "12Open", 100), GenerateRegistration(crc, "12Open", 101));

    // A text whose CRC is 0 still takes the time part from the ticks.
    std::string zero;
    // Tries texts of three printable characters until one has CRC 0. The string doubles as the
    // stop flag of the three loops: it is empty until a match is stored.
    for (int a = 32; a < 127 && zero.empty(); ++a)
        for (int b = 32; b < 127 && zero.empty(); ++b)
            for (int c = 32; c < 127 && zero.empty(); ++c) {
                const std::string text{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                if (crc.CalculateString(text.c_str()) == 0)
                    zero = text;
            }
    ASSERT_FALSE(zero.empty());
    // The leading "0" is the CRC, "beef" the low 16 bits of the ticks; a plain product would give
    // "00" for any tick count.
    EXPECT_EQ(GenerateRegistration(crc, zero, 0xBEEF), "0beef");
}

TEST(CarDriverRulesTest, QueueShowsTheFirstAndKeepsASingleAdd) {
    CCarDriverQueue queue;
    EXPECT_EQ(queue.PrepareNext(), nullptr);
    queue.Add(CarDriver::kEventEdit, 7, 1);
    queue.Add(CarDriver::kEventEdit, 7, 2);
    queue.Add(CarDriver::kRunEdit, 9, 3);
    ASSERT_NE(queue.PrepareNext(), nullptr);
    EXPECT_EQ(queue.Current()->key, 1u);
    // The item being shown is not counted as still to do: three were added, one is current, two
    // wait.
    EXPECT_EQ(queue.GetToDo(), 2);
    queue.FinishCurrent(true);  // edits are never kept
    EXPECT_EQ(queue.Current(), nullptr);
    EXPECT_EQ(queue.PrepareNext()->key, 2u);
    EXPECT_EQ(queue.GetToDo(), 1);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0);

    queue.Add(CarDriver::kRunAdd, 9, CarDriver::kNoKey, "Senior");
    // PrepareNext answers a pointer to the queued item itself, so the class written here stays
    // with the item when it is kept and comes back as "Junior" instead of "Senior".
    queue.PrepareNext()->className = "Junior";
    queue.FinishCurrent(true);
    ASSERT_EQ(queue.GetCount(), 1) << "Next on the only add starts another competitor";
    EXPECT_EQ(queue.PrepareNext()->className, "Junior");
    queue.FinishCurrent(false);
    EXPECT_EQ(queue.GetCount(), 0) << "OK drops it";
}

TEST(CarDriverRulesTest, DriverIdentificationSlots) {
    // Stands in for the lookup of a typed transponder: digits become their number, an empty row 0.
    auto lookup = [](const std::string& text) -> DWORD { return text.empty() ? 0 : std::stoul(text); };
    const std::array<std::string, 6> names{"Ann", "Bo", "Cy", "Di", "Ed", "Flo"};

    CDriverIDSlots idSlots;
    idSlots.ReadBack(true, {"1234567", "5", "", "", "", ""}, names, lookup);
    // 1234567 is 0x12D687. Slots 0 to 5 carry slot + 1 in the top three bits, so slot 0 adds
    // 0x20000000 and slot 5 adds 0xC0000000; slot 6 holds the bare number. The "5" in the second
    // row is ignored, because the first row is shared.
    const DWORD expected[7] = {0x2012D687, 0x4012D687, 0x6012D687, 0x8012D687,
                               0xA012D687, 0xC012D687, 0x0012D687};
    for (int slot = 0; slot < 7; ++slot) {
        DWORD number = 0;
        std::string name;
        idSlots.GetTransponder(slot, number, name);
        EXPECT_EQ(number, expected[slot]) << "slot " << slot;
        // There are six names for seven slots; slot 6 has none to compare with.
        if (slot < 6) {
            EXPECT_EQ(name, names[static_cast<size_t>(slot)]);
        }
    }
    EXPECT_EQ(idSlots.GetDriverIDFlag(), 1);

    // A shared transponder of 0 is no transponder: no slot gets bare driver bits.
    idSlots.ReadBack(true, {"", "", "", "", "", ""}, names, lookup);
    for (int slot = 0; slot < 7; ++slot) {
        // Starts at 1 so that the 0 expected below must have been written by the call.
        DWORD number = 1;
        std::string name;
        idSlots.GetTransponder(slot, number, name);
        EXPECT_EQ(number, 0u) << "slot " << slot;
    }

    // Separate transponders: each row its own, an empty row 0, slot 6 untouched.
    idSlots.SetTransponder(6, 4242, "");
    idSlots.ReadBack(false, {"5001", "", "5003", "", "", "5006"}, names, lookup);
    // The last value is the 4242 put into slot 6 beforehand; ReadBack with separate transponders
    // must leave it there.
    const DWORD separate[7] = {5001, 0, 5003, 0, 0, 5006, 4242};
    for (int slot = 0; slot < 7; ++slot) {
        DWORD number = 1;
        std::string name;
        idSlots.GetTransponder(slot, number, name);
        EXPECT_EQ(number, separate[slot]) << "slot " << slot;
    }

    // The way the dialog opens follows slot 1; slots above 6 answer nothing.
    CDriverIDSlots shown;
    shown.SetTransponder(0, 0x2012D687, "Ann");
    // Slot 0 already carries driver bits, yet the flag stays 0 until slot 1 is filled too.
    EXPECT_EQ(shown.GetDriverIDFlag(), 0);
    shown.SetTransponder(1, 0x4012D687, "Bo");
    EXPECT_EQ(shown.GetDriverIDFlag(), 1);
    EXPECT_EQ(shown.RowName(1), "Bo");
    // Both outputs start with recognisable values, which shows that slot 7, one past the last,
    // writes neither the number nor the name.
    DWORD untouched = 77;
    std::string name = "kept";
    shown.GetTransponder(7, untouched, name);
    EXPECT_EQ(untouched, 77u);
    EXPECT_EQ(name, "kept");
}

}  // namespace cardriverrules_test
