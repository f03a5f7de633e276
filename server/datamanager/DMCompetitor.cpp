/*
 * Stores the competitors of one owner, reads and writes them as file records and carries out the
 * clients' add, modify and remove requests on them. A request is parsed whole into separate
 * records, then applied to the map of competitors by id, then told to everyone through
 * BroadcastCompetitor. The handlers share three pieces of state: the competitors, the map from
 * transponder to competitor and the set of transponders that have passings. Their order matters:
 * competitors are broadcast while they still exist, erased after that, and the transponder map is
 * made again once the erasing is done. A result of 1 tells the caller that passings have to be
 * assigned anew.
 */
#include "server/datamanager/DMCompetitor.h"

#include <algorithm>

#include "datamodel/BasePassing.h"
#include "datamodel/RecordIO.h"
#include "kernel/Format.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMFileVersions.h"
#include "server/datamanager/DMServices.h"

namespace {

// A transponder entry with its (empty) driver name, and without.
constexpr DWORD kTransponderEntrySize = 4 + kTextMinimumSize;
constexpr DWORD kTransponderSize = 4;

// The non-zero transponder numbers (low 29 bits) of a competitor, each once, in list order.
std::vector<DWORD> NonZeroTransponders(const CBaseCompetitor& competitor) {
    // Keeps the order of the slots, since OnAddCompetitors takes the front entry as the first
    // transponder carried. Slots 0, 5, 7, 5 give 5, 7.
    std::vector<DWORD> numbers;
    for (int i = 0; i < competitor.GetTransponderCount(); ++i) {
        const DWORD number = competitor.GetTransponder(i);
        if (number != 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    return numbers;
}

std::string IDText(DWORD id) {
    return std::to_string(id);
}

}  // namespace

// ---- competitor ----

DWORD CDMCompetitor::GetDiskMinimumSize(DWORD version) {
    // The bounds are tested in ascending order, so each return serves the versions from the bound
    // before it up to, but not including, its own. The sizes must follow the layouts that Read
    // picks: one that is too large would turn down valid files with many short records.
    if (version < kVersion20)
        return 48;
    if (version < kVersion22)
        return 34;
    // Covers two layouts, with and without driver names. They differ only inside a transponder
    // entry, and the smallest record has no such entry, so one size fits both.
    if (version < kVersion31453)
        return 80;
    // 8 bytes more than the layout before: the minimum lap time.
    if (version < kVersion31457)
        return 88;
    // 4 bytes more again: the position penalty.
    if (version < kVersion31539)
        return 92;
    return CBaseCompetitor::kMessageMinimumSize;
}

// The base class's defaults are not relied on for the fields that MakeUnrelated resets. Whoever
// needs a registered competitor fills it afterwards, by Read, MessageToCompetitor or the setters.
CDMCompetitor::CDMCompetitor(DWORD id) {
    m_id = id;
    MakeUnrelated();
}

CDMCompetitor::~CDMCompetitor() = default;

// The id is copied too, so a target that sits in a container must already have the id of the
// source, or its map key and its own id part ways. The passing count is overwritten as well; a
// caller that wants to keep it has to save it first, as OnAddCompetitors does.
CDMCompetitor& CDMCompetitor::operator=(const CDMCompetitor& competitor) {
    QRV_TRY {
        if (&competitor == this)
            return *this;
        m_id = competitor.m_id;
        m_carRegistration = competitor.m_carRegistration;
        m_driverRegistration = competitor.m_driverRegistration;
        m_comment = competitor.m_comment;
        m_transponders = competitor.m_transponders;
        m_driverNames = competitor.m_driverNames;
        m_additional = competitor.m_additional;
        m_flags = competitor.m_flags;
        m_number = competitor.m_number;
        m_class = competitor.m_class;
        m_startPosition = competitor.m_startPosition;
        m_status = competitor.m_status;
        m_firstName = competitor.m_firstName;
        m_lastName = competitor.m_lastName;
        m_points = competitor.m_points;
        m_passingCount = competitor.m_passingCount;
        m_totalTimeCorrection = competitor.m_totalTimeCorrection;
        m_lapsCorrection = competitor.m_lapsCorrection;
        m_bestLapTimeCorrection = competitor.m_bestLapTimeCorrection;
        m_pointsCorrection = competitor.m_pointsCorrection;
        m_positionCorrection = competitor.m_positionCorrection;
        m_gridSourceLaps = competitor.m_gridSourceLaps;
        m_gridSourceTotalTime = competitor.m_gridSourceTotalTime;
        return *this;
    }
    QRV_CATCH("CDMCompetitor::operator=()")
}

// Each test is an upper bound, so the order of the chain chooses the layout: a version equal to
// kVersion31457 fails the test against it and goes on to Read_pre31_538. CheckFields comes last
// because the file may hold more or fewer custom values than the field list now has.
void CDMCompetitor::Read(CKXBuffer& buffer, DWORD version, const CDMFieldList& fields) {
    QRV_TRY {
        if (version < kVersion20)
            Read_pre20(buffer);
        else if (version < kVersion22)
            Read_pre22(buffer, version);
        else if (version < kVersion310)
            Read_pre30(buffer);
        else if (version < kVersion31453)
            Read_pre31_452(buffer);
        else if (version < kVersion31457)
            Read_pre31_456(buffer);
        else if (version < kVersion31539)
            Read_pre31_538(buffer);
        else
            ReadRecord(buffer, Tail::Current);
        CheckFields(fields);
    }
    QRV_CATCH("CDMCompetitor::Read()")
}

// Reads the fields in the order of the stream, where a field read out of turn would shift all that
// follow it. Fields that a layout lacks keep the values they had, which for a new competitor are
// the blank ones. Custom values are appended to those already held, so the object should be a
// fresh one, as the container's Read makes for each record.
void CDMCompetitor::ReadRecord(CKXBuffer& buffer, Tail tail) {
    QRV_TRY {
        const bool withDrivers = tail != Tail::Pre31;
        buffer >> m_id >> m_carRegistration >> m_comment;
        const int count = RecordReadCount(buffer, withDrivers ? kTransponderEntrySize : kTransponderSize);
        m_transponders.clear();
        m_driverNames.clear();
        for (int i = 0; i < count; ++i) {
            DWORD transponder = 0;
            buffer >> transponder;
            // Stored with its high bits; the masking to 29 bits happens on access.
            m_transponders.push_back(transponder);
            if (withDrivers) {
                std::string driver;
                buffer >> driver;
                // The driver is filed under the unmasked value, so a lookup needs the same
                // unmasked value. An empty name makes no entry; if a value is listed twice, the
                // later non-empty name stays.
                if (!driver.empty())
                    m_driverNames[transponder] = std::move(driver);
            }
        }
        const int values = RecordReadCount(buffer, kTextMinimumSize);
        for (int i = 0; i < values; ++i) {
            std::string value;
            buffer >> value;
            m_additional.push_back(std::move(value));
        }
        buffer >> m_flags >> m_number >> m_class >> m_startPosition >> m_status >> m_driverRegistration >>
            m_firstName >> m_lastName >> m_points >> m_totalTimeCorrection >> m_lapsCorrection >>
            m_bestLapTimeCorrection >> m_pointsCorrection;
        if (tail == Tail::MinimumLapTime)
            buffer >> m_minimumLapTime;
        if (tail == Tail::PositionPenalty || tail == Tail::Current)
            buffer >> m_positionCorrection >> m_minimumLapTime;
        if (tail == Tail::Current)
            buffer >> m_gridSourceLaps >> m_gridSourceTotalTime;
    }
    QRV_CATCH("CDMCompetitor::ReadRecord()")
}

// Serves versions from kVersion22 up to, not including, kVersion310: transponders are bare numbers
// and the record ends with the points correction.
void CDMCompetitor::Read_pre30(CKXBuffer& buffer) {
    QRV_TRY {
        ReadRecord(buffer, Tail::Pre31);
    }
    QRV_CATCH("CDMCompetitor::Read_pre30()")
}

// Serves versions from kVersion310 up to, not including, kVersion31453: a driver name follows each
// transponder, and the record still ends with the points correction.
void CDMCompetitor::Read_pre31_452(CKXBuffer& buffer) {
    QRV_TRY {
        ReadRecord(buffer, Tail::DriverNames);
    }
    QRV_CATCH("CDMCompetitor::Read_pre31_452()")
}

// Serves versions from kVersion31453 up to, not including, kVersion31457: the minimum lap time
// directly follows the points correction.
void CDMCompetitor::Read_pre31_456(CKXBuffer& buffer) {
    QRV_TRY {
        ReadRecord(buffer, Tail::MinimumLapTime);
    }
    QRV_CATCH("CDMCompetitor::Read_pre31_456()")
}

// Serves versions from kVersion31457 up to, not including, kVersion31539: the position penalty
// stands before the minimum lap time, so the latter is no longer the first field of the tail.
void CDMCompetitor::Read_pre31_538(CKXBuffer& buffer) {
    QRV_TRY {
        ReadRecord(buffer, Tail::PositionPenalty);
    }
    QRV_CATCH("CDMCompetitor::Read_pre31_538()")
}

// Since the file shares its form with the messages, a change to CompetitorToMessage also changes
// the file. It then needs a new version bound in Read and GetDiskMinimumSize and a new Tail, or
// files already written can no longer be read.
void CDMCompetitor::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        // The file record is the message record.
        CompetitorToMessage(buffer);
    }
    QRV_CATCH("CDMCompetitor::Write()")
}

void CDMCompetitor::CheckFields(const CDMFieldList& fields) {
    QRV_TRY {
        fields.CheckFields(m_additional);
    }
    QRV_CATCH("CDMCompetitor::CheckFields()")
}

// Only the hidden bit is added; other flags stay set. The empty car registration is what
// OnAddCompetitors later looks for when it decides whether a new competitor may take this record
// over. Custom values are emptied one by one, not dropped, so that their positions still match the
// field list.
void CDMCompetitor::MakeUnrelated() {
    QRV_TRY {
        m_flags |= kCompetitorHidden;
        m_carRegistration.clear();
        m_comment.clear();
        m_number.clear();
        m_class.clear();
        m_driverRegistration.clear();
        m_firstName.clear();
        m_lastName.clear();
        for (std::string& value : m_additional)
            value.clear();
        m_startPosition = 0;
        m_status = kCompetitorActive;
        m_points = 0;
        m_totalTimeCorrection = 0;
        m_lapsCorrection = 0;
        m_bestLapTimeCorrection = 0;
        m_pointsCorrection = 0;
        m_minimumLapTime = 0;
    }
    QRV_CATCH("CDMCompetitor::MakeUnrelated()")
}

void CDMCompetitor::AddField(const std::string& value) {
    QRV_TRY {
        m_additional.push_back(value);
    }
    QRV_CATCH("CDMCompetitor::AddField()")
}

void CDMCompetitor::RemoveField(DWORD index) {
    QRV_TRY {
        if (index < m_additional.size())
            m_additional.erase(m_additional.begin() + index);
    }
    QRV_CATCH("CDMCompetitor::RemoveField()")
}

void CDMCompetitor::AddTransponder(DWORD value) {
    QRV_TRY {
        m_transponders.push_back(value);
    }
    QRV_CATCH("CDMCompetitor::AddTransponder()")
}

// The id stays, so a competitor held by a container can be filled this way without disturbing its
// map key. The container's transponder map is not touched: after copying transponders into a held
// competitor, the map has to be made again.
void CDMCompetitor::CopyFrom(const CBaseCompetitor& source, bool withTransponders) {
    // Without the test for the same object, clearing the transponders below would empty the source
    // before it is read.
    QRV_TRY {
        if (&source == this)
            return;
        m_carRegistration = source.GetCarRegistration();
        m_number = source.GetNumber();
        m_class = source.GetClass();
        m_driverRegistration = source.GetDriverRegistration();
        m_firstName = source.GetFirstName();
        m_lastName = source.GetLastName();
        m_combinedName = source.GetCombinedName(0);
        m_additional = source.GetAdditionalData();
        if (withTransponders) {
            m_transponders.clear();
            m_driverNames.clear();
            for (int i = 0; i < source.GetTransponderCount(); ++i) {
                // The unmasked value is fetched because driver names are filed under it; the
                // masked one could miss the name.
                const DWORD transponder = source.GetTransponder(i, true);
                m_transponders.push_back(transponder);
                std::string driver = source.GetDriverName(transponder);
                if (!driver.empty())
                    m_driverNames[transponder] = std::move(driver);
            }
        }
    }
    QRV_CATCH("CDMCompetitor::CopyFrom()")
}

// ---- container ----

CDMCompetitorContainer::CDMCompetitorContainer(CDMServices* dataManager, const CDMFieldList& fields,
                                               bool keepsTransponderMap)
    : m_dataManager(dataManager), m_fields(fields), m_keepsTransponderMap(keepsTransponderMap) {}

CDMCompetitorContainer::~CDMCompetitorContainer() {
    m_transpondersWithPassings.clear();
    ClearCompetitors();
}

void CDMCompetitorContainer::Log(const std::string& text) const {
    if (m_dataManager != nullptr)
        m_dataManager->WriteLog(text);
}

// Adds to what the container already holds: nothing is cleared first, and a record with an id in
// use replaces that competitor. Records are entered in file order, so where two carry the same
// transponder the earlier one gets it. Checking the count against the smallest record also keeps a
// damaged count from reserving a huge amount of memory.
void CDMCompetitorContainer::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        const int count = RecordReadCount(buffer, CDMCompetitor::GetDiskMinimumSize(version));
        std::vector<std::unique_ptr<CDMCompetitor>> read;
        read.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto competitor = std::make_unique<CDMCompetitor>(0);
            competitor->Read(buffer, version, m_fields);
            read.push_back(std::move(competitor));
        }
        for (auto& competitor : read)
            AddCompetitorToMap(std::move(competitor));
    }
    QRV_CATCH("CDMCompetitorContainer::Read()")
}

// The cast relies on every stored competitor being a CDMCompetitor, which holds because
// AddCompetitorToMap and ApplyJournalled take nothing else.
void CDMCompetitorContainer::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        buffer << static_cast<int>(m_competitors.size());
        for (const auto& [id, competitor] : m_competitors)
            static_cast<const CDMCompetitor&>(*competitor).Write(buffer);
    }
    QRV_CATCH("CDMCompetitorContainer::Write()")
}

int CDMCompetitorContainer::ProcessMessage(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kCompetitorsAdd:
                OnAddCompetitors(ownerId, message);
                return 0;
            case DataMessage::kCompetitorsModify:
                return OnModifyCompetitors(ownerId, message);
            case DataMessage::kCompetitorsRemove:
                return OnRemoveCompetitors(ownerId, message);
            default:
                return 0;
        }
    }
    QRV_CATCH("CDMCompetitorContainer::ProcessMessage()")
}

namespace {

// The records of an add or modify request, read whole before anything changes.
std::vector<std::unique_ptr<CDMCompetitor>> ReadRequestRecords(CMessage& message) {
    // The count is checked against the bytes left before it is used to reserve memory.
    const int count = RecordReadCount(message, CBaseCompetitor::kMessageMinimumSize);
    std::vector<std::unique_ptr<CDMCompetitor>> records;
    records.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The id is read here because MessageToCompetitor starts after it. A modify request looks
        // the competitor up by this id, while an add request overwrites it.
        DWORD id = 0;
        message >> id;
        auto record = std::make_unique<CDMCompetitor>(id);
        record->MessageToCompetitor(message);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

void CDMCompetitorContainer::OnAddCompetitors(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        std::vector<std::unique_ptr<CDMCompetitor>> records = ReadRequestRecords(message);
        std::vector<CDMCompetitor*> added;
        std::vector<CDMCompetitor*> modified;
        for (auto& record : records) {
            // Tested for each record, as every stored one moves the next id on. Records handled
            // before the ids ran out stay, and the break still leads to both broadcasts.
            if (m_nextId >= kIDsUsedUp) {
                Log("Competitors of " + IDText(ownerId) + " not added: every competitor id is in use.");
                break;
            }
            // Only a proposal so far: the next id moves on when AddCompetitorToMap stores the
            // record. If the record goes into an existing holder instead, the same id is offered
            // to the next record.
            record->SetID(static_cast<DWORD>(m_nextId));
            // Gives a record without transponders one empty slot.
            if (record->GetTransponderCount() == 0)
                record->AddTransponder(0);
            // 0xFFFF asks for a place at the end: with 12 competitors held, the new one gets 13.
            if (record->GetStartPosition() == 0xFFFF)
                record->SetStartPosition(static_cast<WORD>(GetCount() + 1));

            // The first transponder it carries, in whatever slot (an empty first slot is common).
            CDMCompetitor* holder = nullptr;
            // Only the first number decides whether the record is kept out. With slots 0, 5, 7 the
            // holder of 5 is looked up; a holder of 7 alone does not stop the record from being
            // stored.
            const std::vector<DWORD> carried = NonZeroTransponders(*record);
            if (m_keepsTransponderMap && !carried.empty()) {
                const DWORD holderId = FindOnTx(carried.front());
                if (holderId != QRV_NO_ID)
                    holder = FindCompetitor(holderId);
            }
            if (holder != nullptr) {
                // A transponder that only an unrelated record held becomes the new competitor's,
                // with the passings already counted for it.
                if (holder->GetCarRegistration().empty() && holder->GetTransponderCount() == 1) {
                    // The assignment below copies the passing count too, and that of a record from
                    // a request is 0, so the holder's count is saved here and put back after.
                    const int passings = holder->GetPassingCount();
                    // The record takes the holder's id before the assignment, so the holder stays
                    // filed under the right key and passings given to that id still find it.
                    record->SetID(holder->GetID());
                    *holder = *record;
                    holder->SetPassingCount(passings);
                    holder->CheckFields(m_fields);
                    // The holder's transponders changed: the map is made again.
                    UpdateTransponderMap();
                }
                // Reached by a holder that took the record over and by a registered one that was
                // left as it was; in the second case the record is dropped.
                modified.push_back(holder);
            } else if (CDMCompetitor* stored = AddCompetitorToMap(std::move(record))) {
                // The new competitor has the highest id, so entering its free transponders now
                // gives the map a rebuild would give; rebuilding it for every record of a large
                // request took quadratic time.
                if (m_keepsTransponderMap)
                    CompetitorToTransponderMap(*stored);
                added.push_back(stored);
            }
        }
        BroadcastCompetitor(ownerId, DataMessage::kCompetitorsAdd, added);
        BroadcastCompetitor(ownerId, DataMessage::kCompetitorsModify, modified);
    }
    QRV_CATCH("CDMCompetitorContainer::OnAddCompetitors()")
}

int CDMCompetitorContainer::OnModifyCompetitors(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        std::vector<std::unique_ptr<CDMCompetitor>> records = ReadRequestRecords(message);
        for (const auto& record : records) {
            // All ids are checked before the first change, so a request with one unknown id cannot
            // be half applied.
            if (FindCompetitor(record->GetID()) == nullptr) {
                Log("Competitors of " + IDText(ownerId) + " not modified: the request names competitor " +
                    IDText(record->GetID()) + ", which is not held.");
                return 0;
            }
        }

        int result = 0;
        std::vector<CDMCompetitor*> modified;
        for (const auto& record : records) {
            // Looked up again for each record instead of kept from the check above, since handling
            // an earlier record can erase competitors.
            CDMCompetitor* competitor = FindCompetitor(record->GetID());
            // Taken out by an earlier record of this request (it carried a transponder that record
            // took) and broadcast as removed.
            if (competitor == nullptr)
                continue;
            // Taken before the assignment below overwrites the old transponders. The loop further
            // down strikes out what the competitor still carries, so only the numbers it gave up
            // remain.
            std::vector<DWORD> givenUp = NonZeroTransponders(*competitor);
            // Every field of the request; the passing count is the run's and stays.
            static_cast<CBaseCompetitor&>(*competitor) = static_cast<const CBaseCompetitor&>(*record);
            competitor->CheckFields(m_fields);
            modified.push_back(competitor);
            if (!m_keepsTransponderMap)
                continue;

            // With old transponders 5, 7 and new ones 7, 9, the 7 is struck from givenUp, the 9
            // sets newTransponder and the 5 is left as given up. A mere change of order strikes
            // out everything and counts as no change.
            bool newTransponder = false;
            for (int i = 0; i < competitor->GetTransponderCount(); ++i) {
                const DWORD number = competitor->GetTransponder(i);
                if (number == 0)
                    continue;
                auto it = std::find(givenUp.begin(), givenUp.end(), number);
                if (it != givenUp.end())
                    givenUp.erase(it);
                else
                    newTransponder = true;
            }
            if (givenUp.empty() && !newTransponder)
                continue;

            // Set once and kept for the whole request, so a later record without transponder
            // changes does not take it back.
            result = 1;
            // Whoever held one of the competitor's transponders gives it up by going.
            std::vector<CDMCompetitor*> removed;
            std::vector<DWORD> removedIds;
            // Has to run before the map is cleared below, as FindOnTx answers from the map, which
            // still shows the holders from before this record.
            for (int i = 0; i < competitor->GetTransponderCount(); ++i) {
                const DWORD holderId = FindOnTx(competitor->GetTransponder(i));
                if (holderId == QRV_NO_ID || holderId == competitor->GetID())
                    continue;
                if (CDMCompetitor* holder = FindCompetitor(holderId)) {
                    removed.push_back(holder);
                    removedIds.push_back(holderId);
                }
            }
            // The map still gives the given-up numbers to this competitor, and AddCompetitorToMap
            // would refuse the unrelated competitors for them. The map stays incomplete until
            // UpdateTransponderMap at the end of this round, so nothing in between may depend on
            // finding a holder.
            m_transponders.clear();
            // A given-up transponder keeps its passings with an unrelated competitor.
            std::vector<CDMCompetitor*> added;
            for (DWORD number : givenUp) {
                // A number without passings needs no holder and simply becomes free.
                if (HasPassings(number) == 0)
                    continue;
                if (CDMCompetitor* unrelated = AddUnrelated(number))
                    added.push_back(unrelated);
            }
            if (!added.empty())
                BroadcastCompetitor(ownerId, DataMessage::kCompetitorsAdd, added);
            if (!removed.empty())
                BroadcastCompetitor(ownerId, DataMessage::kCompetitorsRemove, removed);
            // Erasing waits until the remove broadcast is out, because that reads the competitors
            // through their pointers. One holder of two of the numbers is listed twice here; the
            // second lookup finds nothing and is passed over.
            for (DWORD id : removedIds) {
                CDMCompetitor* held = FindCompetitor(id);
                if (held == nullptr)
                    continue;
                // The holder may have been changed by an earlier record of this request. Its
                // pointer must leave the list before the erase frees it, or the modify broadcast
                // would read freed memory.
                modified.erase(std::remove(modified.begin(), modified.end(), held), modified.end());
                m_competitors.erase(id);
            }
            // Made again only after the erasing, so that no number leads to a competitor that is
            // gone.
            UpdateTransponderMap();
        }
        if (!modified.empty())
            BroadcastCompetitor(ownerId, DataMessage::kCompetitorsModify, modified);
        return result;
    }
    QRV_CATCH("CDMCompetitorContainer::OnModifyCompetitors()")
}

int CDMCompetitorContainer::OnRemoveCompetitors(DWORD ownerId, CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, 4);
        std::vector<DWORD> ids;
        ids.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            DWORD id = 0;
            message >> id;
            // Checked while the ids are still being read; nothing has changed yet, so returning
            // here leaves the container as it was.
            if (FindCompetitor(id) == nullptr) {
                Log("Competitors of " + IDText(ownerId) + " not removed: the request names competitor " +
                    IDText(id) + ", which is not held.");
                return 0;
            }
            ids.push_back(id);
        }

        std::vector<CDMCompetitor*> removed;
        std::vector<CDMCompetitor*> modified;
        for (DWORD id : ids) {
            // Not null: every id was found above and nothing is erased before this loop ends.
            CDMCompetitor* competitor = FindCompetitor(id);
            // One with passings stays, as the unrelated holder of its transponders.
            if (competitor->GetPassingCount() > 0 && competitor->GetTransponderCount() > 0 &&
                competitor->GetTransponder(0) != 0) {
                // Id, transponders and passing count survive, so its passings keep their
                // competitor. This alone gives a result of 0, as no passing has to move.
                competitor->MakeUnrelated();
                modified.push_back(competitor);
            } else {
                removed.push_back(competitor);
            }
        }
        if (!removed.empty())
            BroadcastCompetitor(ownerId, DataMessage::kCompetitorsRemove, removed);
        if (!modified.empty())
            BroadcastCompetitor(ownerId, DataMessage::kCompetitorsModify, modified);
        std::vector<DWORD> removedIds;
        std::vector<DWORD> leftBehind;
        for (CDMCompetitor* competitor : removed) {
            // Ids and transponders are gathered before the erase below, after which the pointers
            // in removed no longer lead anywhere.
            removedIds.push_back(competitor->GetID());
            for (DWORD number : NonZeroTransponders(*competitor))
                if (HasPassings(number) != 0 &&
                    std::find(leftBehind.begin(), leftBehind.end(), number) == leftBehind.end())
                    leftBehind.push_back(number);
        }
        for (DWORD id : removedIds)
            m_competitors.erase(id);
        if (!m_keepsTransponderMap)
            return removedIds.empty() ? 0 : 1;
        UpdateTransponderMap();
        // One whose first transponder is 0 cannot stay as their holder: read back from the run's
        // file it would hold none of its transponders. Its passings go where a modify that gave
        // the transponders up would send them, to an unrelated competitor each, unless another
        // competitor carries the transponder too.
        std::vector<CDMCompetitor*> added;
        for (DWORD number : leftBehind) {
            // The map was just made again without the erased competitors, so a holder found here
            // is one that remains. For example, if 5 and 9 are left behind and a remaining
            // competitor also carries 9, only 5 gets an unrelated competitor.
            if (FindOnTx(number) != QRV_NO_ID)
                continue;
            if (CDMCompetitor* unrelated = AddUnrelated(number))
                added.push_back(unrelated);
        }
        if (!added.empty())
            BroadcastCompetitor(ownerId, DataMessage::kCompetitorsAdd, added);
        return removedIds.empty() ? 0 : 1;
    }
    QRV_CATCH("CDMCompetitorContainer::OnRemoveCompetitors()")
}

// The callers have already seen that the transponder has passings. The passing count of 1 records
// just that and is no real count; it makes OnRemoveCompetitors keep the record as a holder if a
// remove request comes before the passings are counted again. The number must be free in the
// transponder map, or AddCompetitorToMap refuses the record.
CDMCompetitor* CDMCompetitorContainer::AddUnrelated(DWORD transponder) {
    QRV_TRY {
        if (m_nextId >= kIDsUsedUp) {
            Log("Unrelated competitor for transponder " + IDText(transponder) +
                " not made: every competitor id is in use.");
            return nullptr;
        }
        auto unrelated = std::make_unique<CDMCompetitor>(static_cast<DWORD>(m_nextId));
        unrelated->SetStartPosition(static_cast<WORD>(GetCount() + 1));
        unrelated->AddTransponder(transponder);
        unrelated->SetPassingCount(1);
        return AddCompetitorToMap(std::move(unrelated));
    }
    QRV_CATCH("CDMCompetitorContainer::AddUnrelated()")
}

void CDMCompetitorContainer::CompetitorsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        ContainerToMessage(message);
    }
    QRV_CATCH("CDMCompetitorContainer::CompetitorsToMessage()")
}

// Appends the value to every competitor, so the field must also stand last in the field list for
// the positions to agree. Nothing is broadcast here.
void CDMCompetitorContainer::AddField(const std::string& value) {
    QRV_TRY {
        for (const auto& [id, competitor] : m_competitors)
            static_cast<CDMCompetitor&>(*competitor).AddField(value);
    }
    QRV_CATCH("CDMCompetitorContainer::AddField()")
}

void CDMCompetitorContainer::RemoveField(DWORD index) {
    QRV_TRY {
        for (const auto& [id, competitor] : m_competitors)
            static_cast<CDMCompetitor&>(*competitor).RemoveField(index);
    }
    QRV_CATCH("CDMCompetitorContainer::RemoveField()")
}

// Storing under an id in use frees the competitor that was there, so pointers to it must not be
// used afterwards. A record without any non-zero transponder is never refused. The next id only
// rises: storing id 40 makes it at least 41, and storing 0xFFFFFFFE brings it to kIDsUsedUp. A
// refusal returns before the next id is touched.
CDMCompetitor* CDMCompetitorContainer::AddCompetitorToMap(std::unique_ptr<CDMCompetitor> competitor) {
    QRV_TRY {
        if (competitor == nullptr)
            return nullptr;
        // Every transponder it carries enters the map, the first slot empty or not; one whose
        // transponders are all held by others is refused.
        if (m_keepsTransponderMap && !CompetitorToTransponderMap(*competitor) &&
            !NonZeroTransponders(*competitor).empty())
            return nullptr;
        // One value per competitor field, whatever the record brought.
        competitor->CheckFields(m_fields);
        const DWORD id = competitor->GetID();
        CDMCompetitor* stored = competitor.get();
        m_competitors[id] = std::move(competitor);
        if (id >= m_nextId)
            m_nextId = static_cast<UINT64>(id) + 1;
        return stored;
    }
    QRV_CATCH("CDMCompetitorContainer::AddCompetitorToMap()")
}

// The entries of present must not be null. Absent ids are erased first, so an id in both lists
// ends up present. Erasing does not lower the next id, and nothing is broadcast or passed to the
// change sink.
void CDMCompetitorContainer::ApplyJournalled(std::vector<std::unique_ptr<CDMCompetitor>> present,
                                             const std::vector<DWORD>& absent) {
    QRV_TRY {
        for (DWORD id : absent)
            m_competitors.erase(id);
        // They held their transponders when they were journalled: no refusal as at a load.
        for (auto& competitor : present) {
            // Entered directly, not through AddCompetitorToMap, because the transponder map is out
            // of date until the end. If 5 moved from competitor 1 to competitor 2, entering 2
            // first would have it refused while the map still gives 5 to 1.
            competitor->CheckFields(m_fields);
            const DWORD id = competitor->GetID();
            m_competitors[id] = std::move(competitor);
            if (id >= m_nextId)
                m_nextId = static_cast<UINT64>(id) + 1;
        }
        if (m_keepsTransponderMap)
            UpdateTransponderMap();
    }
    QRV_CATCH("CDMCompetitorContainer::ApplyJournalled()")
}

// Masked here and in HasPassings, so the high bits of a raw transponder value do not matter.
// Adding a number again changes nothing.
void CDMCompetitorContainer::AddPassing(DWORD transponder) {
    QRV_TRY {
        m_transpondersWithPassings.insert(transponder & kTransponderMask);
    }
    QRV_CATCH("CDMCompetitorContainer::AddPassing()")
}

int CDMCompetitorContainer::HasPassings(DWORD transponder) const {
    QRV_TRY {
        return m_transpondersWithPassings.count(transponder & kTransponderMask) != 0 ? 1 : 0;
    }
    QRV_CATCH("CDMCompetitorContainer::HasPassings()")
}

void CDMCompetitorContainer::ClearPassings() {
    QRV_TRY {
        m_transpondersWithPassings.clear();
    }
    QRV_CATCH("CDMCompetitorContainer::ClearPassings()")
}

// The listed competitors must still exist, also for a remove, since their ids are read from them;
// erase only after this call. An empty list is sent as a message with count 0, so callers that
// want silence test for it first.
void CDMCompetitorContainer::BroadcastCompetitor(DWORD ownerId, WORD code,
                                                 const std::vector<CDMCompetitor*>& list) const {
    // The sink is filled before the test for missing services, so changes are noted even by a
    // container that broadcasts nothing.
    QRV_TRY {
        if (m_changeSink != nullptr)
            for (const CDMCompetitor* competitor : list)
                m_changeSink->insert(competitor->GetID());
        if (m_dataManager == nullptr)
            return;
        CMessage message(code, 0, 0, 0);
        message << ownerId << static_cast<int>(list.size());
        for (const CDMCompetitor* competitor : list) {
            if (code == DataMessage::kCompetitorsRemove)
                message << competitor->GetID();
            else
                competitor->CompetitorToMessage(message);
        }
        m_dataManager->BroadcastMessage(message);
    }
    QRV_CATCH("CDMCompetitorContainer::BroadcastCompetitor()")
}

// Null for an unknown id. The pointer allows changes although the method is const; whoever changes
// transponders through it has to have the map made again.
CDMCompetitor* CDMCompetitorContainer::FindCompetitor(DWORD id) const {
    QRV_TRY {
        auto it = m_competitors.find(id);
        return it == m_competitors.end() ? nullptr : static_cast<CDMCompetitor*>(it->second.get());
    }
    QRV_CATCH("CDMCompetitorContainer::FindCompetitor()")
}

// The list is a snapshot in the order of the map, ascending by id. It may be walked while
// competitors are added, but a pointer in it dies with its competitor.
std::vector<CDMCompetitor*> CDMCompetitorContainer::GetCompetitorsByID() const {
    QRV_TRY {
        std::vector<CDMCompetitor*> competitors;
        competitors.reserve(m_competitors.size());
        for (const auto& [id, competitor] : m_competitors)
            competitors.push_back(static_cast<CDMCompetitor*>(competitor.get()));
        return competitors;
    }
    QRV_CATCH("CDMCompetitorContainer::GetCompetitorsByID()")
}
