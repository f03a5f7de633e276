// Stored merges: the merge file in every version, read through the list-file reader the merge
// list uses, and the rows, cells and announcements that change by message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/tests/TempFolder.h"
#include "server/datamanager/DMAnnouncement.h"
#include "server/datamanager/DMMerge.h"
#include "server/datamanager/DataFile.h"
#include "server/datamanager/Datablock.h"
#include "server/datamanager/tests/DMTestSupport.h"

namespace fs = std::filesystem;

namespace dmmerge_test {

constexpr DWORD kCurrentVersion = 0x03010233;
constexpr DWORD kMergeID = 0x20000005;

// The member order matters: every merge gets a pointer to services, and members are destroyed last
// to first, so the merges are gone before the services they point to.
struct Merges {
    RecordingServices services;
    std::vector<std::unique_ptr<CDMMerge>> merges;

    // The callback captures this, so it must be used while the struct is alive and in place. A
    // merge joins the vector only after Read has returned, so a Read that throws leaves no
    // half-read merge behind.
    std::function<void(CDatablock&, DWORD)> Reader() {
        return [this](CDatablock& block, DWORD version) {
            auto merge = std::make_unique<CDMMerge>(&services);
            merge->Read(block, version);
            merges.push_back(std::move(merge));
        };
    }

    // The folder lasts only for this call, so later checks work on the loaded merges alone and
    // never go back to the file.
    DMLoadResult Load(const std::string& name) {
        TempFolder folder;
        const fs::path path = folder.Path() / name;
        WriteBytes(path, Fixture(name));
        const DMLoadResult result =
            DMReadListFile(path, kCurrentVersion, CDMMerge::kDiskMinimumSize, services, Reader());
        // Loading an older version converts in memory only; the file must still hold its original
        // bytes afterwards.
        EXPECT_EQ(ReadBytes(path), Fixture(name));
        return result;
    }

    // Writes the form of a whole list file: version, number of merges as a DWORD, then each merge
    // in load order. That lets a test compare the result with an .expected fixture in one step.
    Bytes WriteAll() const {
        CKXBuffer buffer(1024);
        buffer << kCurrentVersion << static_cast<DWORD>(merges.size());
        for (const auto& merge : merges)
            merge->Write(buffer);
        return BufferBytes(buffer);
    }
};

// Reads a little-endian number by starting at its highest byte and shifting down to the lowest.
// The bytes 05 00 00 20 at offset 0 with size 4 give 0x20000005. An offset past the end throws
// through at() instead of reading stray memory.
std::uint64_t Le(const Bytes& bytes, size_t offset, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(offset + static_cast<size_t>(i));
    return value;
}

TEST(DMMergeFile, EveryVersionReadsIntoTheCurrentRecord) {
    for (const char* name : {"Merges_30402.data",      // no announcements, old rows, old cells
                             "Merges_30403.data",      // with announcements
                             "Merges_31_455.data",     // old rows with new cells
                             "Merges_31_459.data"}) {  // current
        SCOPED_TRACE(name);
        Merges loaded;
        ASSERT_EQ(loaded.Load(name), DMLoadResult::Loaded) << loaded.services.LogText();
        // The 5 is the length of ".data", so "Merges_30402.data" becomes "Merges_30402.expected".
        // Each version has its own expected file because older ones lack some of the data.
        const std::string expected =
            std::string(name).replace(std::string(name).find(".data"), 5, ".expected");
        EXPECT_EQ(loaded.WriteAll(), Fixture(expected));
        const CDMMerge& merge = *loaded.merges[0];
        EXPECT_EQ(merge.GetID(), kMergeID);
        EXPECT_EQ(merge.GetEventID(), 0x80000002u);
        // The next id is one above the highest held, 7 + 1 = 8; it is neither the row count nor
        // the first gap, 4.
        EXPECT_EQ(merge.GetNextRowID(), 8u);  // rows 3 and 7
        EXPECT_EQ(loaded.merges[1]->GetEventID(), QRV_NO_ID);
        // Reading from disk must not count as a change, or every start would look like an edit.
        // For the same reason nothing is broadcast.
        EXPECT_EQ(merge.GetChanged(), 0u);
        EXPECT_TRUE(loaded.services.broadcasts.empty());
    }
}

TEST(DMMergeFile, DamagedFilesAreRefused) {
    for (const char* name : {"Merges_30402.data", "Merges_31_459.data"}) {
        SCOPED_TRACE(name);
        const Bytes whole = Fixture(name);
        // Tries every proper prefix, from the empty block up to one byte short of the whole file.
        // A cut at any point must be refused, including one that falls exactly between two merges,
        // where only the stored count shows that something is absent.
        for (size_t length = 0; length < whole.size(); ++length) {
            Merges loaded;
            CDatablock block;
            Fill(block, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            ASSERT_EQ(DMReadListBlock(block, "Merges.data", kCurrentVersion, CDMMerge::kDiskMinimumSize,
                                      loaded.services, loaded.Reader()),
                      DMLoadResult::Refused)
                << length;
        }
    }
}

// A merge with rows 3 and 7 (two cells and one cell) from the current fixture.
struct LoadedMerge {
    Merges loaded;
    CDMMerge* merge = nullptr;
    // Must stay declared after loaded, because members are initialised in declaration order and
    // this reference binds into it.
    RecordingServices& services = loaded.services;

    LoadedMerge() {
        EXPECT_EQ(loaded.Load("Merges_31_459.data"), DMLoadResult::Loaded);
        // The vector keeps ownership; this pointer is valid as long as the struct is. If loading
        // produced no merge, at() throws here.
        merge = loaded.merges.at(0).get();
    }

    std::vector<DWORD> RowIDs() const {
        std::vector<DWORD> ids;
        for (const CDMMergeRow* row : merge->GetRowsByID())
            ids.push_back(row->GetID());
        return ids;
    }
};

// A row as the result computation sends it: id, then its message form.
void PutRow(CMessage& message, DWORD id, WORD position, const std::string& lastName, int cells) {
    CModifyMergeRow row;
    row.SetPosition(position);
    row.SetDifference(25000);
    row.GetModifyTotalsCell().SetLastName(lastName);
    row.GetModifyTotalsCell().SetAddData(2, "v");
    // The row is written by its own message writer and then patched as bytes, so the helper needs
    // to know only two places in the layout: the id at the front and the cell count at the end.
    CKXBuffer body(512);
    row.MergeRowToMessage(body);
    // The row's own id field is 0xFFFFFFFF in a new row; the request carries `id` there.
    Bytes bytes = BufferBytes(body);
    // Stores the id lowest byte first: 99 becomes 63 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(id >> (8 * i));
    // Append `cells` source cells: the cell count is the last DWORD of an empty row.
    bytes.erase(bytes.end() - 4, bytes.end());
    // The row was written without cells, so its last four bytes were a count of 0. They are
    // replaced by the wanted count, and exactly that many cells must follow, or the reader would
    // take the next row's bytes for cells.
    Put(bytes, static_cast<std::uint64_t>(cells), 4);
    for (int c = 0; c < cells; ++c) {
        CModifyMergeCell cell;
        cell.SetSourceID(0x40000001 + static_cast<DWORD>(c));
        cell.SetLastName(lastName);
        CKXBuffer cellBytes(256);
        cell.MergeCellToMessage(cellBytes);
        const Bytes more = BufferBytes(cellBytes);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    message.WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size()));
}

std::unique_ptr<CMessage> RowMessage(WORD code, const std::function<void(CMessage&)>& body) {
    auto message = std::make_unique<CMessage>(code, 4, 0, 0);
    body(*message);
    // Reset has to follow the writing, so that ProcessMessage reads the message from its
    // beginning.
    message->Reset();
    return message;
}

TEST(DMMergeRows, AddedRowsGetTheNextIDs) {
    LoadedMerge m;
    auto add = RowMessage(DataMessage::kMergeRowsAdd, [](CMessage& message) {
        // The operand's type sets how many bytes are written. A plain int gives the 4-byte count,
        // which is why the ids elsewhere are spelled DWORD{...}.
        message << 2;
        PutRow(message, 3, 4, "New A", 1);  // the ids a request carries are not used
        PutRow(message, 0, 5, "New B", 0);
    });
    m.merge->ProcessMessage(*add);
    // The request named id 3, which is already held. Both rows still get fresh ids, 8 and 9, so an
    // add can't overwrite an existing row.
    EXPECT_EQ(m.RowIDs(), (std::vector<DWORD>{3, 7, 8, 9}));
    EXPECT_EQ(m.merge->FindMergeRow(8)->GetTotalsCell().GetLastName(), "New A");
    EXPECT_EQ(m.merge->FindMergeRow(8)->GetCellCount(), 1);
    EXPECT_EQ(m.merge->FindMergeRow(9)->GetPosition(), 5);
    EXPECT_EQ(m.merge->FindMergeRow(3)->GetTotalsCell().GetFirstName(), "Alice");  // untouched
    // Row edits travel as broadcasts and leave the changed value at 0, unlike the competitor field
    // edits further down.
    EXPECT_EQ(m.merge->GetChanged(), 0u);

    ASSERT_EQ(m.services.broadcasts.size(), 1u);
    const RecordingServices::Broadcast& broadcast = m.services.broadcasts[0];
    EXPECT_EQ(broadcast.code, DataMessage::kMergeRowsAdd);
    EXPECT_EQ(Le(broadcast.body, 0, 4), kMergeID);
    EXPECT_EQ(Le(broadcast.body, 4, 4), 2u);
    // The rows in their message form, with their new ids.
    CKXBuffer expected(1024);
    expected << kMergeID << 2;
    m.merge->FindMergeRow(8)->MergeRowToMessage(expected);
    m.merge->FindMergeRow(9)->MergeRowToMessage(expected);
    EXPECT_EQ(broadcast.body, BufferBytes(expected));
    // Offset 8 is past the merge id and the row count, 4 bytes each, so this is the first row's
    // id.
    EXPECT_EQ(Le(broadcast.body, 8, 4), 8u);

    // A damaged request adds nothing.
    m.services.broadcasts.clear();
    // The count promises two rows, but the second ends after 6 bytes, its id and position. The
    // first row is whole and must still not be added, so all rows have to be read before any is
    // stored.
    auto damaged = RowMessage(DataMessage::kMergeRowsAdd, [](CMessage& message) {
        message << 2;
        PutRow(message, 0, 1, "Whole", 0);
        message << DWORD{0} << WORD{1};
    });
    bool refused = false;
    try {
        m.merge->ProcessMessage(*damaged);
    } catch (CQRVException* exception) {
        // The exception is thrown as a pointer, so whoever catches it must release it; the owning
        // pointer does that at the end of the block.
        CQRVExceptionPtr owned(exception);
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(m.RowIDs(), (std::vector<DWORD>{3, 7, 8, 9}));
    EXPECT_TRUE(m.services.broadcasts.empty());
}

TEST(DMMergeRows, ModifyAndRemoveChangeAllRowsOrNone) {
    // The valid row 3 comes first in both refused requests. Handling that applied rows one at a
    // time would already have changed or removed it before reaching row 99.
    LoadedMerge m;
    // A row the merge does not hold refuses the whole request.
    auto modifyUnknown = RowMessage(DataMessage::kMergeRowsModify, [](CMessage& message) {
        message << 2;
        PutRow(message, 3, 9, "Changed", 0);
        PutRow(message, 99, 9, "Nobody", 0);
    });
    m.merge->ProcessMessage(*modifyUnknown);
    EXPECT_EQ(m.merge->FindMergeRow(3)->GetTotalsCell().GetFirstName(), "Alice");
    EXPECT_EQ(m.merge->FindMergeRow(3)->GetCellCount(), 2);
    EXPECT_TRUE(m.services.broadcasts.empty());
    // An unknown row is refused with a log entry and a normal return, whereas a cut message
    // throws.
    EXPECT_TRUE(m.services.Logged("row 99, which is not held")) << m.services.LogText();

    auto removeUnknown = RowMessage(DataMessage::kMergeRowsRemove,
                                    [](CMessage& message) { message << 2 << DWORD{3} << DWORD{99}; });
    m.merge->ProcessMessage(*removeUnknown);
    EXPECT_EQ(m.RowIDs(), (std::vector<DWORD>{3, 7}));
    EXPECT_TRUE(m.services.broadcasts.empty());

    // A held row is read anew: fields, main cell and cells replaced, in place.
    const CDMMergeRow* held = m.merge->FindMergeRow(3);
    auto modify = RowMessage(DataMessage::kMergeRowsModify, [](CMessage& message) {
        message << 1;
        PutRow(message, 3, 9, "Changed", 1);
    });
    m.merge->ProcessMessage(*modify);
    EXPECT_EQ(m.merge->FindMergeRow(3), held);
    EXPECT_EQ(held->GetPosition(), 9);
    EXPECT_EQ(held->GetDifference(), 25000);
    EXPECT_EQ(held->GetTotalsCell().GetLastName(), "Changed");
    // PutRow sets no first name, so "Alice" must give way to an empty string: a modify replaces
    // the whole row and keeps no old field.
    EXPECT_EQ(held->GetTotalsCell().GetFirstName(), "");
    EXPECT_EQ(held->GetCellCount(), 1);
    ASSERT_EQ(m.services.broadcasts.size(), 1u);
    CKXBuffer expected(1024);
    expected << kMergeID << 1;
    held->MergeRowToMessage(expected);
    EXPECT_EQ(m.services.broadcasts[0].code, DataMessage::kMergeRowsModify);
    EXPECT_EQ(m.services.broadcasts[0].body, BufferBytes(expected));

    m.services.broadcasts.clear();
    auto remove =
        RowMessage(DataMessage::kMergeRowsRemove, [](CMessage& message) { message << 1 << DWORD{7}; });
    m.merge->ProcessMessage(*remove);
    EXPECT_EQ(m.RowIDs(), std::vector<DWORD>{3});
    ASSERT_EQ(m.services.broadcasts.size(), 1u);
    EXPECT_EQ(m.services.broadcasts[0].code, DataMessage::kMergeRowsRemove);
    // The body is the merge id 0x20000005 lowest byte first, then the count 1, then the removed
    // row's id 7.
    EXPECT_EQ(m.services.broadcasts[0].body, (Bytes{0x05, 0, 0, 0x20, 1, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(m.merge->GetChanged(), 0u);
}

TEST(DMMergeRows, ClearAnnouncesEveryRowAndKeepsTheNextID) {
    LoadedMerge m;
    // Both removals go out in a single broadcast, with count 2 and the ids 3 and 7. The
    // announcements are not part of what Clear empties.
    m.merge->Clear(true);
    EXPECT_TRUE(m.RowIDs().empty());
    ASSERT_EQ(m.services.broadcasts.size(), 1u);
    EXPECT_EQ(m.services.broadcasts[0].code, DataMessage::kMergeRowsRemove);
    EXPECT_EQ(m.services.broadcasts[0].body, (Bytes{0x05, 0, 0, 0x20, 2, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(m.merge->GetAnnouncements().GetCount(), 1);

    auto add = RowMessage(DataMessage::kMergeRowsAdd, [](CMessage& message) {
        message << 1;
        PutRow(message, 0, 1, "After", 0);
    });
    m.merge->ProcessMessage(*add);
    // The counter continues at 8 although the merge was empty. Starting over would give a new row
    // an id that receivers have known for a different one.
    EXPECT_EQ(m.RowIDs(), std::vector<DWORD>{8});

    // Without announcing, nothing is broadcast.
    m.services.broadcasts.clear();
    // Row 8 is held at this point, so the silence comes from the argument and not from having
    // nothing to remove.
    m.merge->Clear(false);
    EXPECT_TRUE(m.services.broadcasts.empty());
}

TEST(DMMergeRows, RowIDsNeverWrap) {
    Merges merges;
    CDMMerge merge(&merges.services);
    // Holding 0xFFFFFFFE moves the next id to 0xFFFFFFFF, the value a row carries before it has an
    // id. It can't be handed out, and one step further would wrap to 0, so the add is refused.
    merge.AddMergeRowToMap(std::make_unique<CDMMergeRow>(0xFFFFFFFE));
    EXPECT_EQ(merge.GetNextRowID(), 0xFFFFFFFFu);
    auto add = RowMessage(DataMessage::kMergeRowsAdd, [](CMessage& message) {
        message << 1;
        PutRow(message, 0, 1, "Too many", 0);
    });
    merge.ProcessMessage(*add);
    EXPECT_EQ(merge.GetMergeRowCount(), 1);
    EXPECT_TRUE(merges.services.broadcasts.empty());
    EXPECT_TRUE(merges.services.Logged("every row id is in use"));
}

TEST(DMMergeRows, CustomCompetitorFieldsReachEveryCell) {
    LoadedMerge m;
    // A third row with three cells: rows 3 (two cells), 7 (one cell) and 8 give 3 + 2 + 4 cells.
    auto add = RowMessage(DataMessage::kMergeRowsAdd, [](CMessage& message) {
        message << 1;
        PutRow(message, 0, 3, "Third", 3);
    });
    m.merge->ProcessMessage(*add);
    m.merge->AddCompetitorField("new");
    EXPECT_EQ(m.merge->GetChanged(), 1u);
    int cells = 0;
    for (CDMMergeRow* row : m.merge->GetRowsByID()) {
        // The totals cell is stored apart from the row's source cells, so it is put in front of
        // them to check both kinds alike.
        std::vector<const CBaseMergeCell*> all{&row->GetTotalsCell()};
        for (int i = 0; i < row->GetCellCount(); ++i)
            all.push_back(row->GetCell(i));
        for (const CBaseMergeCell* cell : all) {
            ++cells;
            const std::vector<std::string>& values = cell->GetAdditionalData();
            // Stops the test before back() is called on an empty vector, which would be undefined.
            ASSERT_FALSE(values.empty());
            EXPECT_EQ(values.back(), "new");
        }
    }
    // Counts (2 + 1) + (1 + 1) + (3 + 1) = 9, which proves that the loops visited every cell and
    // did not pass by checking nothing.
    EXPECT_EQ(cells, 9);

    // The value is still 1 from adding the field, so it is cleared first to show that removing
    // sets it again.
    m.merge->SetChanged(0);
    m.merge->RemoveCompetitorField(0);
    EXPECT_EQ(m.merge->GetChanged(), 1u);
    // Removing index 0 moves the later values down by one, so the added "new" is still last.
    EXPECT_EQ(m.merge->FindMergeRow(3)->GetTotalsCell().GetAdditionalData(),
              (std::vector<std::string>{"", "Make", "new"}));
}

TEST(DMMergeRows, AnnouncementsAreTheMergesOwn) {
    LoadedMerge m;
    auto add = RowMessage(DataMessage::kAnnouncementAdd, [](CMessage& message) {
        message << DWORD{0} << DWORD{0} << BYTE{1} << std::string("Provisional");
    });
    m.merge->ProcessMessage(*add);
    EXPECT_EQ(m.merge->GetAnnouncements().GetCount(), 2);
    ASSERT_EQ(m.services.broadcasts.size(), 1u);
    EXPECT_EQ(m.services.broadcasts[0].code, DataMessage::kAnnouncementAdd);
    // The body opens with the merge's id, which tells receivers whose announcement list has
    // changed.
    EXPECT_EQ(Le(m.services.broadcasts[0].body, 0, 4), kMergeID);

    // The get-all pieces: the rows and the announcements in their message forms.
    CKXBuffer rows(2048);
    m.merge->MergeRowsToMessage(rows);
    CKXBuffer expected(2048);
    // This form starts with the row count and carries no merge id, unlike the broadcasts.
    expected << 2;
    m.merge->FindMergeRow(3)->MergeRowToMessage(expected);
    m.merge->FindMergeRow(7)->MergeRowToMessage(expected);
    EXPECT_EQ(BufferBytes(rows), BufferBytes(expected));
    CKXBuffer announcements(256);
    m.merge->AnnouncementsToMessage(announcements);
    EXPECT_EQ(Le(BufferBytes(announcements), 0, 4), 2u);
}

}  // namespace dmmerge_test
