/*
 * Keeps one run of the server: its record on file, the ranges of passing ids that belong to it,
 * its competitors, and its passings while clients look at them. The record holds ranges rather
 * than passings, so LoadStoredPassings fetches these from the data manager when a client asks and
 * the run is not loaded. Live and stored passings both go through Keep, which finds the timeline
 * by decoder and loop and the competitor by transponder, and drops what fits no timeline. That
 * depends on the track link FinishRead sets after a record is read. Changes to ranges and to the
 * competitors of passings are broadcast through the data manager.
 */
#include "server/datamanager/DMRun.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "datamodel/RecordIDs.h"
#include "datamodel/RecordIO.h"
#include "kernel/Format.h"
#include "kernel/KXBuffer.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "platform/Memory.h"
#include "server/datamanager/DMAnnouncement.h"
#include "server/datamanager/DMCompetitor.h"
#include "server/datamanager/DMCompetitorOlderFiles.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMField.h"
#include "server/datamanager/DMFileVersions.h"
#include "server/datamanager/DMPassing.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DMTrack.h"

namespace {

// Transponder values that never get a competitor of their own.
constexpr DWORD kNoTransponder = 0;
constexpr DWORD kTestTransponder1 = 9991;
constexpr DWORD kTestTransponder2 = 9992;

// Passing bits of a passing on loop 1 with the decoder's flag bit clear.
constexpr BYTE kLoop1Bits = 0x02;

constexpr INT64 kMicrosecondsPerMillisecond = 1000;

// A time of old records, in units of 100 microseconds. Widened first: the product of a long race
// does not fit in 32 bits.
QRVTIME OldTime(DWORD value) {
    // For example, 600000 units become 60000000 microseconds, one minute. In 32 bits the product
    // would wrap above 42949672 units, a little over 71 minutes.
    return static_cast<QRVTIME>(value) * 100;
}

// Files before 3.0.0 counted events from 0.
DWORD NextEventID(DWORD id) {
    // Event 0 becomes 1 and event 7 becomes 8. The marker for no event is passed through, since
    // adding 1 to it would turn it into something that no longer reads as the marker.
    return id == QRV_NO_ID ? id : id + 1;
}

// The bit operators work on int, so the result is cast back to WORD, which also drops the high
// bits that ~bits sets. With flags 0x0005 and bits 0x0004, clearing gives 0x0001 and setting
// leaves 0x0005.
WORD SetOrClear(WORD flags, WORD bits, bool set) {
    return set ? static_cast<WORD>(flags | bits) : static_cast<WORD>(flags & ~bits);
}

// Integer division cuts the microseconds off rather than rounding: 1234567 becomes 1234000. The
// marker for no time returns first, because the arithmetic could change it into an ordinary time.
QRVTIME ToWholeMilliseconds(QRVTIME time) {
    if (time == QRVTIME_NONE)
        return time;
    return time / kMicrosecondsPerMillisecond * kMicrosecondsPerMillisecond;
}

}  // namespace

// ---- range ----

CDMRange::CDMRange(DWORD beginId, DWORD endId) {
    SetBegin(beginId);
    SetEnd(endId);
}

CDMRange::~CDMRange() = default;

void CDMRange::Read(CKXBuffer& buffer, DWORD version) {
    QRV_TRY {
        MessageToRange(buffer);
        if (version >= kVersion20) {
            // From 2.0.0 on, two unused dwords follow each range. They have to be consumed here,
            // or the next item in the buffer would be read 8 bytes too early.
            DWORD reserved = 0;
            buffer >> reserved >> reserved;
        }
    }
    QRV_CATCH("CDMRange::Read()")
}

// Mirrors Read for the current version: the two zero dwords are the ones Read skips, so both
// methods have to change together.
void CDMRange::Write(CKXBuffer& buffer) const {
    QRV_TRY {
        RangeToMessage(buffer);
        buffer << DWORD{0} << DWORD{0};
    }
    QRV_CATCH("CDMRange::Write()")
}

// ---- run: record ----

std::string CDMRun::GetUnreadableReason(DWORD version) {
    // An empty text means that the version has a reader. The lower bound is included and the upper
    // one is not, so 2.2.0 gives a reason and 3.0.0 gives none. Read_pre30 asks before it takes a
    // byte from the buffer.
    QRV_TRY {
        if (version >= kVersion22 && version < kVersion30)
            return "run records from 2.2.0 up to below 3.0.0 have no reader";
        return {};
    }
    QRV_CATCH("CDMRun::GetUnreadableReason()")
}

// Both containers are made here and live as long as the run, which is why the other methods use
// them without testing for null.
CDMRun::CDMRun(CDMRunServices& dataManager, const CDMFieldList& competitorFields)
    : m_dataManager(dataManager),
      m_competitorFields(competitorFields),
      m_storedCompetitors(std::make_unique<CDMCompetitorContainer>(&dataManager, competitorFields, true)),
      m_storedAnnouncements(std::make_unique<CDMAnnouncementContainer>(&dataManager)) {}

CDMRun::~CDMRun() {
    m_passings.Clear();
    m_ranges.clear();
}

void CDMRun::Log(const std::string& text) const {
    m_dataManager.WriteLog(text);
}

// Reads the fields in exactly the order Write puts them, so a field added to one must be added to
// the other at the same place. The parameters are cleared before they are read, while ranges are
// appended to the list, so the run should hold no ranges yet.
void CDMRun::Read(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields) {
    QRV_TRY {
        if (version < kVersion30) {
            // The next save writes the run in the current layout.
            m_changed = 1;
            // This path ends with its own FinishRead, so it returns before the one at the end of
            // this method.
            Read_pre30(buffer, version, runFields);
            return;
        }
        buffer >> m_id >> m_creationTime >> m_flags >> m_eventId >> m_name >> m_date >> m_raceLaps >>
            m_raceTime >> m_minimumLapTime >> m_runType >> m_shortName >> m_uploadTimestamp >> m_runValue;
        m_flags |= kRunFlagCountDuringYellow;
        RecordReadTexts(buffer, m_additional);
        CheckFields(runFields);
        m_parameters.Clear();
        m_parameters.BufferToParameters(buffer);
        const DWORD ranges = RecordReadCountDword(buffer, CDMRange::kDiskSize);
        for (DWORD i = 0; i < ranges; ++i) {
            auto range = std::make_unique<CDMRange>(QRV_NO_ID, QRV_NO_ID);
            range->Read(buffer, version);
            m_ranges.push_back(std::move(range));
        }
        m_storedAnnouncements->Read(buffer);
        m_storedCompetitors->Read(buffer, version);
        FinishRead();
    }
    QRV_CATCH("CDMRun::Read()")
}

// Chooses the layout: below 2.0.0 one reader takes the entire record; from 2.0.0 a header reader
// for either 2.0 or 2.1 is followed by the shared tail. A version without a reader throws before
// anything is read. Each path shifts the event id by one exactly once, here for the oldest files
// and in Read_2xTail for the others.
void CDMRun::Read_pre30(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields) {
    QRV_TRY {
        const std::string unreadable = GetUnreadableReason(version);
        if (!unreadable.empty())
            ThrowQRVException(("version " + VersionToString(version, true) + ": " + unreadable).c_str());
        if (version < kVersion20) {
            Read_pre20(buffer, version, runFields);
            // Comes after the offset that Read_pre20 adds from 1.5.0 on. A stored event 4 with an
            // offset of 100 ends as 105.
            m_eventId = NextEventID(m_eventId);
        } else {
            if (version < kVersion21)
                Read_pre21(buffer, version, runFields);
            else
                Read_pre22(buffer, version, runFields);
            // Starts at the byte where both header readers stop. They may therefore return early
            // only once their last header field has been taken from the buffer.
            Read_2xTail(buffer, version, runFields);
        }
        FinishRead();
    }
    QRV_CATCH("CDMRun::Read_pre30()")
}

// Covers two layouts that differ from 1.5.0 on in where state, type and options stand. Flags are
// gathered from several single bytes, so the order of reads follows the file and the flags are put
// together along the way. The caller still has to shift the event id and call FinishRead.
void CDMRun::Read_pre20(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields) {
    QRV_TRY {
        BYTE finished = 0;
        DWORD raceTime = 0;
        DWORD minimumLapTime = 0;
        buffer >> m_id >> m_creationTime >> finished >> m_eventId;
        // A finished run holds its timing data. Bit 0x0001 now withdraws a run from the event
        // structure, and the run list would drop such a run at its next save.
        if (finished != 0)
            m_flags |= kRunFlagHasData;
        if (version >= kVersion150 && m_eventId != QRV_NO_ID)
            m_eventId += m_dataManager.GetOldEventIDOffset();
        buffer >> m_name >> m_date >> m_raceLaps >> raceTime >> minimumLapTime;
        m_raceTime = OldTime(raceTime);
        m_minimumLapTime = OldTime(minimumLapTime);

        BYTE state = 0;
        BYTE oldType = 0;
        if (version < kVersion150) {
            // Before 1.5.0 the two counting options are a byte each and stand in front of state
            // and type.
            BYTE countFirst = 0;
            BYTE countYellow = 0;
            buffer >> countFirst >> countYellow >> state >> oldType;
            m_flags = SetOrClear(m_flags, kRunFlagCountFirstPassing, countFirst != 0);
            m_flags = SetOrClear(m_flags, kRunFlagCountDuringYellow, countYellow != 0);
        }
        BYTE ignored = 0;
        buffer >> ignored >> m_shortName;
        if (version >= kVersion150) {
            // From 1.5.0 on, state and type come after the first short name, and a second short
            // name follows that replaces it. A single bit of the option word drives three flags:
            // 0x03 sets all three of them, 0x02 clears all three.
            DWORD option = 0;
            buffer >> state >> oldType >> m_shortName >> option;
            const bool on = (option & 0x01) != 0;
            m_flags = SetOrClear(m_flags, kRunFlagCountFirstPassing, on);
            m_flags = SetOrClear(m_flags, kRunFlagCountDuringYellow, on);
            m_flags = SetOrClear(m_flags, kRunFlagStaggeredStart, on);
        }
        if (state == 1)
            m_flags |= kRunFlagHasData | kRunFlagRunning;
        else if (state == 2)
            m_flags |= kRunFlagHasData;
        switch (oldType) {
            case 0:
            case 1:
                m_runType = kRunTypePractice;
                break;
            case 2:
                m_runType = kRunTypeQualifying;
                break;
            case 3:
                m_runType = kRunTypeRace;
                break;
            case 4:
                // Old type 4 is a race like type 3, and what sets it apart survives as a flag,
                // since both share one run type now.
                m_runType = kRunTypeRace;
                m_flags |= kRunFlagStartOnGreen;
                break;
            // An unlisted type leaves m_runType at the value it had before the read, and the rest
            // of the record is still read.
            default:
                break;
        }

        RecordReadTexts(buffer, m_additional);
        CheckFields(runFields);
        const DWORD ranges = RecordReadCountDword(buffer, CDMRange::kDiskSize_pre20 + 4);
        for (DWORD i = 0; i < ranges; ++i) {
            auto range = std::make_unique<CDMRange>(QRV_NO_ID, QRV_NO_ID);
            range->Read(buffer, version);
            // CDMRange::Read skips no reserved words for these versions. One dword follows each
            // range instead, which is the 4 added to the range size passed along with the count.
            DWORD spare = 0;
            buffer >> spare;
            m_ranges.push_back(std::move(range));
        }
        m_storedAnnouncements->Read(buffer);
        m_storedCompetitors->Read(buffer, version);
    }
    QRV_CATCH("CDMRun::Read_pre20()")
}

// Reads only the header of a 2.0 record. Times are 32-bit counts of 100 microseconds, so 150000
// becomes 15000000 microseconds, or 15 seconds. QRV_NO_ID stands for no time in both time fields;
// a zero means no time only for the minimum lap time, while a race time of zero stays zero.
void CDMRun::Read_pre21(CKXBuffer& buffer, DWORD /*version*/, const CDMFieldList& /*runFields*/) {
    QRV_TRY {
        DWORD raceTime = 0;
        DWORD minimumLapTime = 0;
        BYTE requirementKind = 0;
        DWORD requirement = 0;
        buffer >> m_id >> m_creationTime >> m_flags >> m_eventId >> m_name >> m_date >> m_raceLaps >>
            raceTime >> minimumLapTime >> m_runType >> m_shortName >> requirementKind >> requirement >>
            m_runValue;
        m_raceTime = raceTime == QRV_NO_ID ? QRVTIME_NONE : OldTime(raceTime);
        m_minimumLapTime =
            minimumLapTime == 0 || minimumLapTime == QRV_NO_ID ? QRVTIME_NONE : OldTime(minimumLapTime);
        if (requirement == QRV_NO_ID)
            return;
        // The value as it was, without conversion of units.
        const int value = static_cast<int>(requirement);
        switch (requirementKind) {
            case 0:
                m_parameters.Add("BestLaptime", value);
                break;
            case 1:
                m_parameters.Add("LeaderLaps", value);
                break;
            case 2:
                m_parameters.Add("Position", value);
                break;
            // A requirement of another kind adds no parameter. Its bytes have been consumed
            // already, so the tail still starts at the right place.
            default:
                break;
        }
    }
    QRV_CATCH("CDMRun::Read_pre21()")
}

// Takes the same fields in the same order as Read_pre21, but both times and the requirement are
// QRVTIME here and need no conversion. The requirement is added as INT64, so a value wider than 32
// bits is not cut.
void CDMRun::Read_pre22(CKXBuffer& buffer, DWORD /*version*/, const CDMFieldList& /*runFields*/) {
    QRV_TRY {
        BYTE requirementKind = 0;
        QRVTIME requirement = 0;
        buffer >> m_id >> m_creationTime >> m_flags >> m_eventId >> m_name >> m_date >> m_raceLaps >>
            m_raceTime >> m_minimumLapTime >> m_runType >> m_shortName >> requirementKind >> requirement >>
            m_runValue;
        if (requirement == QRVTIME_NONE)
            return;
        switch (requirementKind) {
            case 0:
                m_parameters.Add("BestLaptime", INT64{requirement});
                break;
            case 1:
                m_parameters.Add("LeaderLaps", INT64{requirement});
                break;
            case 2:
                m_parameters.Add("Position", INT64{requirement});
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDMRun::Read_pre22()")
}

// Reads what both 2.x layouts share after the header. Penalties stand in the file before the
// competitors they refer to, so they wait in a vector until the competitors have been read, and
// are then turned into corrections on them. The run keeps no penalties itself, so the next save
// holds only the corrections.
void CDMRun::Read_2xTail(CKXBuffer& buffer, DWORD version, const CDMFieldList& runFields) {
    QRV_TRY {
        m_eventId = NextEventID(m_eventId);
        m_flags |= kRunFlagCountDuringYellow;
        RecordReadTexts(buffer, m_additional);
        CheckFields(runFields);
        const DWORD ranges = RecordReadCountDword(buffer, CDMRange::kDiskSize);
        for (DWORD i = 0; i < ranges; ++i) {
            auto range = std::make_unique<CDMRange>(QRV_NO_ID, QRV_NO_ID);
            range->Read(buffer, version);
            m_ranges.push_back(std::move(range));
        }
        m_storedAnnouncements->Read(buffer);
        const DWORD count = RecordReadCountDword(buffer, CPenalty::kDiskMinimumSize);
        std::vector<CPenalty> penalties(count);
        for (CPenalty& penalty : penalties)
            penalty.Read(buffer, version);
        m_storedCompetitors->Read(buffer, version);
        for (const CPenalty& penalty : penalties) {
            // A penalty whose competitor is not in the record has nowhere to go and is dropped
            // without stopping the read.
            CDMCompetitor* competitor = m_storedCompetitors->FindCompetitor(penalty.GetCompetitorID());
            if (competitor == nullptr)
                continue;
            switch (penalty.GetKind()) {
                case kPenaltyTotalTime:
                    competitor->SetTotalTimeCorrection(penalty.GetValue());
                    break;
                case kPenaltyLaps:
                    // The lap count is the low 32 bits of the value, taken as a signed number:
                    // 0xFFFFFFFF gives -1, one lap less.
                    competitor->SetLapsCorrection(static_cast<int>(static_cast<DWORD>(penalty.GetValue())));
                    break;
                case kPenaltyLapTime:
                    competitor->SetLapTimeCorrection(penalty.GetValue());
                    break;
                default:
                    break;
            }
        }
    }
    QRV_CATCH("CDMRun::Read_2xTail()")
}

// Puts the type bits on both ids, then links the event and track. The event id needs its bit
// before UpdateTrackEvent, which looks the event up by that id. An id that carries its bit already
// is left unchanged by the OR.
void CDMRun::FinishRead() {
    QRV_TRY {
        m_id |= kRunIDBit;
        m_eventId |= kEventIDBit;
        UpdateTrackEvent();
    }
    QRV_CATCH("CDMRun::FinishRead()")
}

// Writes the current layout, whatever version the run was read from. The mark for unsaved changes
// is cleared last, so an exception on the way leaves the run marked.
void CDMRun::Write(CKXBuffer& buffer) {
    QRV_TRY {
        buffer << m_id << m_creationTime << m_flags << m_eventId << m_name << m_date << m_raceLaps
               << m_raceTime << m_minimumLapTime << m_runType << m_shortName << m_uploadTimestamp
               << m_runValue;
        RecordWriteTexts(buffer, m_additional);
        m_parameters.ParametersToBuffer(buffer);
        buffer << static_cast<DWORD>(m_ranges.size());
        for (const auto& range : m_ranges)
            static_cast<const CDMRange&>(*range).Write(buffer);
        m_storedAnnouncements->Write(buffer);
        m_storedCompetitors->Write(buffer);
        m_changed = 0;
    }
    QRV_CATCH("CDMRun::Write()")
}

// ---- run: messages, fields, links ----

std::unique_ptr<CMessage> CDMRun::ProcessMessage(CMessage& message) {
    // Only a request for the passings produces a reply. The other codes return null, and so does a
    // code not listed here, which is ignored.
    QRV_TRY {
        switch (message.GetCode()) {
            case DataMessage::kRangeAdd:
                OnAddRange(message);
                break;
            case DataMessage::kRangeModify:
                OnModifyRange(message);
                break;
            case DataMessage::kRangeRemove:
                OnRemoveRange(message);
                break;
            case DataMessage::kAnnouncementAdd:
            case DataMessage::kAnnouncementModify:
            case DataMessage::kAnnouncementRemove:
                m_storedAnnouncements->ProcessMessage(m_id, message);
                break;
            case DataMessage::kCompetitorsAdd:
            case DataMessage::kCompetitorsModify:
            case DataMessage::kCompetitorsRemove:
                // A change to competitors can move a transponder to someone else, so the passings
                // held in memory are assigned anew when the container returns a nonzero result.
                // The run is marked as changed either way.
                if (m_storedCompetitors->ProcessMessage(m_id, message) != 0)
                    UpdatePassings();
                m_changed = 1;
                break;
            case DataMessage::kPassingsAll:
                return OnGetPassings(message);
            case DataMessage::kPassingsStop:
                OnDisconnectPassings(message);
                break;
            default:
                break;
        }
        return nullptr;
    }
    QRV_CATCH("CDMRun::ProcessMessage()")
}

void CDMRun::CompetitorsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_storedCompetitors->CompetitorsToMessage(message);
    }
    QRV_CATCH("CDMRun::CompetitorsToMessage()")
}

void CDMRun::AllAnnouncementsToMessage(CKXBuffer& message) const {
    QRV_TRY {
        m_storedAnnouncements->AnnouncementsToMessage(message);
    }
    QRV_CATCH("CDMRun::AllAnnouncementsToMessage()")
}

// The position in this list is the index by which OnModifyRange and OnRemoveRange address a range,
// so the order must be the order of m_ranges.
void CDMRun::RangesToMessage(CKXBuffer& message) const {
    QRV_TRY {
        message << static_cast<DWORD>(m_ranges.size());
        for (const auto& range : m_ranges)
            range->RangeToMessage(message);
    }
    QRV_CATCH("CDMRun::RangesToMessage()")
}

// Sets both links anew, to null as well, so a link to an event no longer found does not stay
// behind. Without a track, Keep accepts nothing but flag passings.
void CDMRun::UpdateTrackEvent() {
    QRV_TRY {
        CDMEvent* event = m_dataManager.FindEvent(m_eventId);
        CDMTrack* track = event != nullptr ? m_dataManager.FindTrack(event->GetTrackID()) : nullptr;
        SetTrackEvent(track, event);
    }
    QRV_CATCH("CDMRun::UpdateTrackEvent()")
}

CDMEvent* CDMRun::GetDMEvent() const {
    // Only UpdateTrackEvent sets the links, and only to stored events and tracks.
    return static_cast<CDMEvent*>(GetEvent());
}

CDMTrack* CDMRun::GetDMTrack() const {
    return static_cast<CDMTrack*>(GetTrack());
}

void CDMRun::CheckFields(const CDMFieldList& runFields) {
    QRV_TRY {
        runFields.CheckFields(m_additional);
    }
    QRV_CATCH("CDMRun::CheckFields()")
}

// The new text goes to the end, because texts belong to their fields by position alone. A field
// has to be added to the field list at its end too.
void CDMRun::AddField(const std::string& value) {
    QRV_TRY {
        m_additional.push_back(value);
        m_changed = 1;
    }
    QRV_CATCH("CDMRun::AddField()")
}

// The texts behind the removed one move up by one place. An index past the end removes nothing,
// but the run still counts as changed.
void CDMRun::RemoveField(DWORD index) {
    QRV_TRY {
        if (index < m_additional.size())
            m_additional.erase(m_additional.begin() + index);
        m_changed = 1;
    }
    QRV_CATCH("CDMRun::RemoveField()")
}

void CDMRun::AddCompetitorField(const std::string& value) {
    QRV_TRY {
        m_storedCompetitors->AddField(value);
        m_changed = 1;
    }
    QRV_CATCH("CDMRun::AddCompetitorField()")
}

void CDMRun::RemoveCompetitorField(DWORD index) {
    QRV_TRY {
        m_storedCompetitors->RemoveField(index);
        m_changed = 1;
    }
    QRV_CATCH("CDMRun::RemoveCompetitorField()")
}

// Copies fields of the run itself, while competitors, announcements and held passings of the
// target stay its own. Ranges are copied as new objects, since each run owns its ranges.
// Self-assignment has to return first: the loop would otherwise append to the very list it is
// walking.
CDMRun& CDMRun::operator=(const CDMRun& other) {
    QRV_TRY {
        if (&other == this)
            return *this;
        m_id = other.m_id;
        m_creationTime = other.m_creationTime;
        m_flags = other.m_flags;
        m_eventId = other.m_eventId;
        m_name = other.m_name;
        m_date = other.m_date;
        m_raceLaps = other.m_raceLaps;
        m_raceTime = other.m_raceTime;
        m_minimumLapTime = other.m_minimumLapTime;
        m_runType = other.m_runType;
        m_shortName = other.m_shortName;
        m_runValue = other.m_runValue;
        m_additional = other.m_additional;
        for (const auto& range : other.m_ranges)
            m_ranges.push_back(std::make_unique<CDMRange>(static_cast<const CDMRange&>(*range)));
        return *this;
    }
    QRV_CATCH("CDMRun::operator=()")
}

// ---- ranges ----

int CDMRun::IndexOf(const CDMRange& range) const {
    // Compares addresses, not contents, because two ranges may hold the same ids. A copy of a
    // range is therefore not found and gives -1.
    for (size_t i = 0; i < m_ranges.size(); ++i)
        if (m_ranges[i].get() == &range)
            return static_cast<int>(i);
    return -1;
}

// Opens a range at the id and leaves its end as QRV_NO_ID, which marks a range still growing. On a
// run without ranges, SetBeginID(100) gives a range open from 100, and SetEndID(250) then closes
// it to 100..250.
void CDMRun::SetBeginID(DWORD id) {
    QRV_TRY {
        if (!m_ranges.empty() && m_ranges.back()->GetBegin() == QRV_NO_ID) {
            // A last range that has no begin yet is completed in place and keeps its start time,
            // so clients hear of a change and not of a new range.
            auto& last = static_cast<CDMRange&>(*m_ranges.back());
            last.SetBegin(id);
            BroadcastRange(DataMessage::kRangeModify, last);
            return;
        }
        auto range = std::make_unique<CDMRange>(id, QRV_NO_ID);
        range->SetStartTime(GetTimeOfDay());
        m_ranges.push_back(std::move(range));
        BroadcastRange(DataMessage::kRangeAdd, static_cast<const CDMRange&>(*m_ranges.back()));
    }
    QRV_CATCH("CDMRun::SetBeginID()")
}

// Closes only an open last range. With no range, or with the last one closed already, nothing
// happens, so a second call cannot move an end that is set.
void CDMRun::SetEndID(DWORD id) {
    QRV_TRY {
        if (m_ranges.empty() || m_ranges.back()->GetEnd() != QRV_NO_ID)
            return;
        auto& last = static_cast<CDMRange&>(*m_ranges.back());
        last.SetEnd(id);
        BroadcastRange(DataMessage::kRangeModify, last);
    }
    QRV_CATCH("CDMRun::SetEndID()")
}

// Adds a single id to the run and returns true only if the ranges changed. After a last range of
// 100..109, id 110 extends it to 100..110, while id 115 starts a new range 115..115. An id covered
// already returns false at once.
bool CDMRun::AddPassingID(DWORD id) {
    QRV_TRY {
        if (InRange(id))
            return false;
        if (!m_ranges.empty()) {
            auto& last = static_cast<CDMRange&>(*m_ranges.back());
            // Nothing is appended behind an open range. SetEndID, AddPassingID and
            // ReleasePassingID look only at the last range, so an open one must stay last.
            if (last.GetEnd() == QRV_NO_ID)
                return false;
            // The first test keeps a range whose begin lies after its end, such as 6..5, from
            // being extended; the id then gets a range of its own.
            if (last.GetBegin() <= last.GetEnd() && last.GetEnd() + 1 == id) {
                last.SetEnd(id);
                BroadcastRange(DataMessage::kRangeModify, last);
                return true;
            }
        }
        auto range = std::make_unique<CDMRange>(id, id);
        range->SetStartTime(GetTimeOfDay());
        m_ranges.push_back(std::move(range));
        BroadcastRange(DataMessage::kRangeAdd, static_cast<const CDMRange&>(*m_ranges.back()));
        return true;
    }
    QRV_CATCH("CDMRun::AddPassingID()")
}

// Takes one id out of the open last range and returns whether it did. For a range open from 100,
// releasing 100 leaves it open from 101; releasing 150 closes it to 100..149 and opens a new one
// from 151. In the second case the begin is below the id, so id - 1 cannot wrap. Ids in closed
// ranges are not released.
bool CDMRun::ReleasePassingID(DWORD id) {
    QRV_TRY {
        if (m_ranges.empty() || id == QRV_NO_ID)
            return false;
        auto& last = static_cast<CDMRange&>(*m_ranges.back());
        if (last.GetEnd() != QRV_NO_ID || last.GetBegin() == QRV_NO_ID || last.GetBegin() > id)
            return false;
        if (last.GetBegin() == id) {
            last.SetBegin(id + 1);
            BroadcastRange(DataMessage::kRangeModify, last);
            return true;
        }
        last.SetEnd(id - 1);
        BroadcastRange(DataMessage::kRangeModify, last);
        SetBeginID(id + 1);
        return true;
    }
    QRV_CATCH("CDMRun::ReleasePassingID()")
}

// Cuts the ranges back so that closed ones end below next and open ones begin no later than next.
// With next at 500, a range open from 600 becomes open from 500, 450..520 becomes 450..499, and
// 500..510 is removed. Nothing is broadcast; the result tells the caller whether a range changed.
bool CDMRun::FitRangesTo(DWORD next) {
    QRV_TRY {
        bool changed = false;
        for (auto range = m_ranges.begin(); range != m_ranges.end();) {
            const DWORD begin = (*range)->GetBegin();
            const DWORD end = (*range)->GetEnd();
            if (begin != QRV_NO_ID && end == QRV_NO_ID && begin > next) {
                (*range)->SetBegin(next);
                changed = true;
            } else if (begin != QRV_NO_ID && end != QRV_NO_ID && end >= next) {
                changed = true;
                // A range that lies wholly at or above next goes away. Past this test begin is
                // below next, so next is at least 1 and next - 1 cannot wrap.
                if (begin >= next) {
                    // The erase returns the range that follows, so the step at the end of the loop
                    // must be skipped or that range would be missed.
                    range = m_ranges.erase(range);
                    continue;
                }
                (*range)->SetEnd(next - 1);
            }
            ++range;
        }
        return changed;
    }
    QRV_CATCH("CDMRun::FitRangesTo()")
}

// Removals are sent from the last range to the first, so each index still fits a receiver that
// removes them one by one: three ranges go out as 2, 1, 0. The list is emptied afterwards, because
// BroadcastRange finds the index in it.
void CDMRun::ClearRanges(bool broadcast) {
    QRV_TRY {
        if (broadcast)
            for (size_t i = m_ranges.size(); i-- > 0;)
                BroadcastRange(DataMessage::kRangeRemove, static_cast<const CDMRange&>(*m_ranges[i]));
        m_ranges.clear();
    }
    QRV_CATCH("CDMRun::ClearRanges()")
}

// The start time is set after the message is read, so the server's clock decides it. The range
// joins the list only once it is complete; a message that fails to read leaves the list alone.
void CDMRun::OnAddRange(CMessage& message) {
    QRV_TRY {
        auto range = std::make_unique<CDMRange>(QRV_NO_ID, QRV_NO_ID);
        range->MessageToRange(message);
        range->SetStartTime(GetTimeOfDay());
        m_ranges.push_back(std::move(range));
        BroadcastRange(DataMessage::kRangeAdd, static_cast<const CDMRange&>(*m_ranges.back()));
    }
    QRV_CATCH("CDMRun::OnAddRange()")
}

// An index past the end is ignored without a reply or broadcast. The final assignment fills the
// stored object in place, so its address stays the same and BroadcastRange can still find its
// index.
void CDMRun::OnModifyRange(CMessage& message) {
    QRV_TRY {
        DWORD index = 0;
        message >> index;
        if (index >= m_ranges.size())
            return;
        auto& range = static_cast<CDMRange&>(*m_ranges[index]);
        // Read into a copy first: a damaged request must not leave the range half changed.
        CDMRange changed(range);
        changed.MessageToRange(message);
        range = changed;
        BroadcastRange(DataMessage::kRangeModify, range);
    }
    QRV_CATCH("CDMRun::OnModifyRange()")
}

// The broadcast has to come before the erase: it needs the range to exist and takes the index from
// its place in the list.
void CDMRun::OnRemoveRange(CMessage& message) {
    QRV_TRY {
        DWORD index = 0;
        message >> index;
        if (index >= m_ranges.size())
            return;
        BroadcastRange(DataMessage::kRangeRemove, static_cast<const CDMRange&>(*m_ranges[index]));
        m_ranges.erase(m_ranges.begin() + index);
    }
    QRV_CATCH("CDMRun::OnRemoveRange()")
}

// After the run id, an added range is sent whole, a modified one as index and range, and a removed
// one as index only. An added range needs no index because the callers append it before they send
// it. Any code other than add or modify is written in the form of a removal.
void CDMRun::BroadcastRange(WORD code, const CDMRange& range) const {
    QRV_TRY {
        CMessage message(code, 0, 0, 0);
        message << m_id;
        const int index = IndexOf(range);
        const DWORD indexField = index < 0 ? QRV_NO_ID : static_cast<DWORD>(index);
        if (code == DataMessage::kRangeAdd) {
            range.RangeToMessage(message);
        } else if (code == DataMessage::kRangeModify) {
            message << indexField;
            range.RangeToMessage(message);
        } else {
            message << indexField;
        }
        m_dataManager.BroadcastMessage(message);
    }
    QRV_CATCH("CDMRun::BroadcastRange()")
}

// ---- passings ----

bool CDMRun::OnAddPassing(CDMPassing& passing) {
    // Handles a live passing. Keep moves the contents out of the object it is given, so it works
    // on a copy and the caller's passing is overwritten with the stored result. False means that
    // the run did not keep the passing, and the caller's object then has only the changes made by
    // the checks.
    QRV_TRY {
        const BYTE kind = passing.GetKind();
        if (GetDMTrack() != nullptr) {
            // These passings first get the decoder and loop of one of the track's timelines, as
            // Keep finds the timeline by exactly those two values.
            if (kind == kPassingKindPhotocell1 || kind == kPassingKindPhotocell2)
                CheckPhotocell(passing);
            else if (kind == kPassingKindManual)
                CheckManual(passing);
        }
        // What the run made of its copy is what the data manager stores and broadcasts.
        CDMPassing copy(passing);
        const CDMPassing* kept = Keep(copy);
        if (kept != nullptr)
            passing = *kept;
        return kept != nullptr;
    }
    QRV_CATCH("CDMRun::OnAddPassing()")
}

// Replaces the held passing as a whole, by id. A passing the run does not hold is not added, but
// the caller's object still carries the changes made by the checks.
void CDMRun::OnModifyPassing(CDMPassing& passing) {
    QRV_TRY {
        const BYTE kind = passing.GetKind();
        if (GetDMTrack() != nullptr) {
            if (kind == kPassingKindManual)
                CheckManual(passing);
            else if (kind == kPassingKindPhotocell1)
                CheckPhotocell(passing);
        }
        if (CDMPassing* held = m_passings.Find(passing.GetPassingID()))
            *held = passing;
    }
    QRV_CATCH("CDMRun::OnModifyPassing()")
}

// Keep moves the contents into the run's own storage, and the object passed in is destroyed on
// return. Callers should go on with the pointer returned, which is null if nothing was given or
// the passing was not kept.
CDMPassing* CDMRun::AddPassing(std::unique_ptr<CDMPassing> passing) {
    QRV_TRY {
        return passing == nullptr ? nullptr : Keep(*passing);
    }
    QRV_CATCH("CDMRun::AddPassing()")
}

// Remembers results while many passings are placed in one go. It holds plain pointers to timelines
// and competitors, so it must not outlive the load it was made for or be used across a change to
// the track.
struct CDMRun::PlaceLookups {
    CDMTimeline* Timeline(const CDMTrack& track, DWORD decoderKey, DWORD loop) {
        // The loop takes the low byte and the decoder the bits above it: decoder 5 with loop 1
        // gives 0x501. Keys use at most 40 bits, so the all-ones start value of loopKey equals
        // none of them and the first call does a real lookup.
        const UINT64 key = (static_cast<UINT64>(decoderKey) << 8) | loop;
        if (key != loopKey) {
            loopKey = key;
            timeline = track.FindTimeline(decoderKey, loop);
        }
        return timeline;
    }

    // The last decoder loop looked up and its timeline (null: none): a stored run's passings
    // come mostly from one loop after another.
    UINT64 loopKey = ~UINT64{0};
    CDMTimeline* timeline = nullptr;
    // A transponder's competitor (null: none) as RequestCompetitor gave it.
    std::unordered_map<DWORD, CDMCompetitor*> competitors;
};

// Reads the passings of each range from the data manager and places them through Keep, as live
// ones are. OnGetPassings empties the run beforehand; otherwise the competitors' passing counts
// would grow with each load.
void CDMRun::LoadStoredPassings() {
    QRV_TRY {
        // A block of records at a time into one buffer that stays in the processor's cache, not
        // a whole range: a run of a million passings would first fault in and copy 47 MB.
        constexpr DWORD kBlockRecords = 8192;
        CKXBuffer buffer(kBlockRecords * CDMPassing::DiskSize());
        // The records the ranges hold in the file, as one block of the run's storage.
        std::pair<void*, size_t> block{nullptr, 0};
        if (const DWORD stored = m_dataManager.GetPassingCount(); stored != 0) {
            // Counts only ids that can exist in the file: with 1000 stored, a range 900..5000
            // counts 100. The sum is 64 bits wide since overlapping ranges may count an id twice,
            // and it is capped at the stored number because an id is held only once.
            UINT64 inRanges = 0;
            for (const auto& range : m_ranges)
                if (range->GetBegin() < stored && range->GetBegin() <= range->GetEnd())
                    inRanges += UINT64{std::min(range->GetEnd(), stored - 1)} - range->GetBegin() + 1;
            block = m_passings.Reserve(static_cast<size_t>(std::min<UINT64>(inRanges, stored)));
        }
        // That block's pages given by the system meanwhile, not at the first write of each.
        const platform::CPagesAhead pages(block.first, block.second);
        PlaceLookups lookups;
        for (size_t i = 0; i < m_ranges.size(); ++i) {
            const CBaseRange& range = *m_ranges[i];
            try {
                const DWORD rangeEnd = range.GetEnd();
                for (DWORD begin = range.GetBegin(); begin <= rangeEnd;) {
                    // A range 0..19999 is read as 0..8191, 8192..16383 and 16384..19999. The
                    // distance to the end is compared rather than begin plus the block size,
                    // because that sum could wrap near the top of a DWORD.
                    const DWORD end =
                        rangeEnd - begin < kBlockRecords ? rangeEnd : begin + (kBlockRecords - 1);
                    buffer.Reset();
                    const DWORD count = m_dataManager.ReadPassings(begin, end, buffer);
                    for (DWORD n = 0; n < count; ++n) {
                        CDMPassing passing(0);
                        passing.Read(buffer);
                        // The result is not needed: null only says that the passing fits no
                        // timeline of the track and is left out of the run.
                        Keep(passing, &lookups);
                    }
                    // Fewer than asked for: the file ends there.
                    if (end == rangeEnd || count < end - begin + 1)
                        break;
                    // Reached only while end lies below rangeEnd, so the addition cannot wrap to 0
                    // and start the range again.
                    begin = end + 1;
                }
            } catch (CQRVException* exception) {
                // What was read stays; the ranges after this one are not read.
                Log("Passings of run " + std::to_string(m_id) + " loaded only in part: range " +
                    std::to_string(i) + " could not be read (" + CQRVExceptionPtr(exception)->TraceLine() +
                    ").");
                break;
            }
        }
    }
    QRV_CATCH("CDMRun::LoadStoredPassings()")
}

// Places a passing in the run and returns the held object, or null if the passing is dropped. The
// given object is changed on the way and may be moved from, so callers must not use it afterwards.
// When the id is held already, the fields are assigned from the given object after Insert, which
// relies on Insert leaving it intact in that case. Lookups are passed only by the bulk load.
CDMPassing* CDMRun::Keep(CDMPassing& given, PlaceLookups* lookups) {
    QRV_TRY {
        CDMPassing* passing = &given;
        const BYTE kind = passing->GetKind();
        if (kind != kPassingKindFlag) {
            // A decoder with an override id is known by that id alone.
            const DWORD decoderId = passing->GetDecoderID();
            // The top byte, if not zero, is the whole key: 0x05001234 is looked up as 5, and
            // 0x00001234 as 0x1234.
            const DWORD decoderKey = (decoderId >> 24) != 0 ? decoderId >> 24 : decoderId;
            // The loop number sits in bits 1 to 3 and bit 0 does not count: 0x02 and 0x03 both
            // give loop 1, 0x06 gives loop 3.
            const DWORD loop = (passing->GetPassingBits() >> 1) & 0x07;
            CDMTrack* track = GetDMTrack();
            CDMTimeline* timeline = nullptr;
            if (track != nullptr)
                timeline = lookups != nullptr ? lookups->Timeline(*track, decoderKey, loop)
                                              : track->FindTimeline(decoderKey, loop);
            // A photocell passing from an unknown decoder or loop falls back to the start/finish
            // timeline and takes over its decoder. Other kinds are dropped, and so is a photocell
            // passing when there is no track or no such timeline.
            if (timeline == nullptr) {
                CDMTimeline* startFinish = track != nullptr ? track->GetStartFinishTimeline() : nullptr;
                if ((kind != kPassingKindPhotocell1 && kind != kPassingKindPhotocell2) ||
                    startFinish == nullptr)
                    return nullptr;
                passing->SetDecoderID(startFinish->GetDecoderID());
                passing->SetPassingBits(kLoop1Bits);
                timeline = startFinish;
            }
            // The track cannot be null here, as without one no timeline is found and the method
            // has returned. With three decimals both clock times are cut to whole milliseconds, so
            // later differences between passings have no hidden microseconds.
            if (track->GetDecimals() == 3) {
                passing->SetDecoderRTCTime(ToWholeMilliseconds(passing->GetDecoderRTCTime()));
                passing->SetDecoderUTCTime(ToWholeMilliseconds(passing->GetDecoderUTCTime()));
            }
            passing->SetTimelineID(timeline->GetID());
            passing->SetCalculatedBits(timeline->GetFlags());
            const DWORD transponder = passing->GetTransponderNr();
            CDMCompetitor* competitor = nullptr;
            if (lookups == nullptr) {
                competitor = RequestCompetitor(transponder);
            } else if (auto known = lookups->competitors.find(transponder);
                       known != lookups->competitors.end()) {
                competitor = known->second;
            } else {
                competitor = RequestCompetitor(transponder);
                // Null is remembered as well, so a transponder that gets no competitor is not
                // requested again for each of its passings.
                lookups->competitors.emplace(transponder, competitor);
            }
            if (competitor != nullptr) {
                // The transponder decides here, and a competitor id the passing came with is
                // overwritten. CheckPhotocell therefore sets the transponder from the competitor
                // beforehand.
                passing->SetCompetitorID(competitor->GetID());
                competitor->SetPassingCount(competitor->GetPassingCount() + 1);
            } else {
                passing->SetCompetitorID(QRV_NO_ID);
            }
        } else {
            // Its calculated bits carry the flag state; flags belong to no timeline and no one.
            passing->SetCalculatedBits();
        }
        // A passing held already takes the new fields in place.
        auto [held, added] = m_passings.Insert(std::move(given));
        if (!added)
            *held = given;
        return held;
    }
    QRV_CATCH("CDMRun::Keep()")
}

// Ties a photocell passing to the start/finish timeline, whatever decoder it came from. It names a
// competitor rather than a transponder, so the transponder is derived from that competitor.
// Without a competitor the transponder becomes QRV_NO_ID, for which RequestCompetitor makes no new
// one.
void CDMRun::CheckPhotocell(CDMPassing& passing) {
    QRV_TRY {
        CDMTrack* track = GetDMTrack();
        if (CDMTimeline* startFinish = track != nullptr ? track->GetStartFinishTimeline() : nullptr) {
            passing.SetDecoderID(startFinish->GetDecoderID());
            passing.SetPassingBits(kLoop1Bits);
        }
        const DWORD competitorId = static_cast<DWORD>(passing.GetCompetitorID());
        if (competitorId == QRV_NO_ID) {
            passing.SetTransponderNr(QRV_NO_ID);
            passing.SetCalculatedBits(0);
            return;
        }
        if (CDMCompetitor* competitor = m_storedCompetitors->FindCompetitor(competitorId)) {
            // The competitor's first transponder stands in for the missing one, so that Keep can
            // find its way back from transponder to competitor.
            passing.SetTransponderNr(competitor->GetTransponder(0));
            competitor->SetPassingCount(competitor->GetPassingCount() + 1);
        }
    }
    QRV_CATCH("CDMRun::CheckPhotocell()")
}

// Gives a manual passing the decoder and loop of a timeline: the pit's start/finish if its
// calculated bits say it was in the pit, the normal one otherwise. Those bits have to be read
// here, as Keep later replaces them with the timeline's flags.
void CDMRun::CheckManual(CDMPassing& passing) {
    QRV_TRY {
        CDMTrack* track = GetDMTrack();
        CDMTimeline* timeline = nullptr;
        if (track != nullptr)
            timeline = (passing.GetCalculatedBits() & kCalculatedInPit) != 0
                           ? track->GetPitStartFinishTimeline()
                           : track->GetStartFinishTimeline();
        if (timeline != nullptr) {
            passing.SetDecoderID(timeline->GetDecoderID());
            switch (timeline->GetLoopID()) {
                // The values are loop numbers shifted left by one, the form Keep reads: 0x06 gives
                // (0x06 >> 1) & 0x07, which is 3. Loops 0 and 4 are written as loop 1.
                case 0:
                case 1:
                case 4:
                    passing.SetPassingBits(0x02);
                    break;
                case 2:
                    passing.SetPassingBits(0x04);
                    break;
                case 3:
                    passing.SetPassingBits(0x06);
                    break;
                // For other loops the passing keeps the bits it came with.
                default:
                    break;
            }
        }
        const DWORD competitorId = static_cast<DWORD>(passing.GetCompetitorID());
        if (competitorId == QRV_NO_ID) {
            passing.SetTransponderNr(QRV_NO_ID);
            passing.SetCalculatedBits(0);
            return;
        }
        if (CDMCompetitor* competitor = m_storedCompetitors->FindCompetitor(competitorId))
            competitor->SetPassingCount(competitor->GetPassingCount() + 1);
    }
    QRV_CATCH("CDMRun::CheckManual()")
}

// Returns the competitor for a transponder and makes one if nobody holds it. Holders are looked up
// before the reserved values are refused, so a competitor entered with a test transponder still
// gets its passings. A competitor made here is announced to clients at once; it stays hidden
// unless one of the run's groups knows the transponder.
CDMCompetitor* CDMRun::RequestCompetitor(DWORD transponder) {
    QRV_TRY {
        m_storedCompetitors->AddPassing(transponder);
        const DWORD holderId = m_storedCompetitors->FindOnTx(transponder);
        if (holderId != QRV_NO_ID)
            return m_storedCompetitors->FindCompetitor(holderId);
        if (transponder == QRV_NO_ID || transponder == kNoTransponder || transponder == kTestTransponder1 ||
            transponder == kTestTransponder2)
            return nullptr;
        const UINT64 nextId = m_storedCompetitors->GetNextID();
        if (nextId >= CDMCompetitorContainer::kIDsUsedUp) {
            Log("Competitor for transponder " + std::to_string(transponder) + " in run " +
                std::to_string(m_id) + " not made: every competitor id is in use.");
            // The passing itself is not lost: Keep stores it with QRV_NO_ID as its competitor.
            return nullptr;
        }
        const DWORD id = static_cast<DWORD>(nextId);
        auto competitor = std::make_unique<CDMCompetitor>(id);
        competitor->AddTransponder(transponder);
        competitor->SetFlags(static_cast<BYTE>(competitor->GetFlags() | kCompetitorHidden));
        competitor->CheckFields(m_competitorFields);

        // Known in the run's group or a group above it. The walk remembers where it has been, so
        // that a parent chain that loops back ends.
        std::set<DWORD> visited;
        for (CDMEvent* event = GetDMEvent(); event != nullptr && event->GetParentEventID() != QRV_NO_ID &&
                                             visited.insert(event->GetID()).second;
             event = m_dataManager.FindEvent(event->GetParentEventID())) {
            // The search goes from the run's own event upwards. An event without a parent ends the
            // walk and is not searched itself.
            const DWORD knownId = event->GetCompetitors().FindOnTx(transponder);
            if (knownId == QRV_NO_ID)
                continue;
            if (const CDMCompetitor* known = event->GetCompetitors().FindCompetitor(knownId)) {
                // The nearest group that knows the transponder wins. The id is set again after the
                // copy, because the competitor must have the next free id of this run and not the
                // one it has in the event.
                competitor->CopyFrom(*known, false);
                competitor->SetID(id);
                competitor->SetFlags(static_cast<BYTE>(competitor->GetFlags() & ~kCompetitorHidden));
                break;
            }
        }

        CDMCompetitor* stored = m_storedCompetitors->AddCompetitorToMap(std::move(competitor));
        if (stored == nullptr)
            return nullptr;
        m_storedCompetitors->BroadcastCompetitor(m_id, DataMessage::kCompetitorsAdd, {stored});
        return stored;
    }
    QRV_CATCH("CDMRun::RequestCompetitor()")
}

// Brings the held passings in line after a change to competitors. If a transponder moves from
// competitor 3 to 7, its passings move along, one count falls and the other rises. Only passings
// whose competitor changed are sent, all in one message, and none is sent if nothing moved.
void CDMRun::UpdatePassings() {
    QRV_TRY {
        std::vector<const CDMPassing*> changed;
        for (CDMPassing* passing : m_passings.InIdOrder()) {
            if (passing->GetKind() == kPassingKindFlag)
                continue;
            const DWORD before = static_cast<DWORD>(passing->GetCompetitorID());
            const DWORD transponder = passing->GetTransponderNr();
            DWORD after = m_storedCompetitors->FindOnTx(transponder);
            if (after == QRV_NO_ID) {
                // With no holder for the transponder, a passing stays with its competitor as long
                // as that one still exists, and one that had none stays without.
                if (before == QRV_NO_ID || m_storedCompetitors->FindCompetitor(before) != nullptr)
                    continue;
                // Its competitor is gone and no one holds the transponder: it goes where loading
                // the run's passings again would send it, so that it reads the same live.
                const CDMCompetitor* made = RequestCompetitor(transponder);
                // A new competitor has been broadcast by now, so clients know it before the
                // message at the end names it for a passing. If none was made, the passing ends
                // with no competitor.
                after = made != nullptr ? made->GetID() : QRV_NO_ID;
            }
            if (after == before)
                continue;
            // The earlier competitor may be gone, or there may have been none. The test for a
            // positive count keeps it from falling below zero.
            if (CDMCompetitor* previous = m_storedCompetitors->FindCompetitor(before);
                previous != nullptr && previous->GetPassingCount() > 0)
                previous->SetPassingCount(previous->GetPassingCount() - 1);
            if (CDMCompetitor* now = m_storedCompetitors->FindCompetitor(after))
                now->SetPassingCount(now->GetPassingCount() + 1);
            passing->SetCompetitorID(after);
            changed.push_back(passing);
        }
        if (changed.empty())
            return;
        CMessage message(DataMessage::kPassingsModify, 0, 0, 0);
        message << m_id << static_cast<DWORD>(changed.size());
        for (const CDMPassing* passing : changed)
            passing->PassingToMessage(message);
        m_dataManager.BroadcastMessage(message);
    }
    QRV_CATCH("CDMRun::UpdatePassings()")
}

// Registers the client, loads the passings if they are not in memory, and replies with run id,
// count and the passings in order of id. Later requests are answered from memory, which live
// passings keep up to date. The space reserved for the reply is capped at what a 32-bit size can
// still express after the header.
std::unique_ptr<CMessage> CDMRun::OnGetPassings(CMessage& request) {
    QRV_TRY {
        m_subscribers.emplace(request.GetSourceType(), request.GetSourceProcess(),
                              request.GetSourceComputer());
        if (!m_loaded) {
            // Live passings may have been kept before the first request. They are dropped and
            // their counts set to zero, so that the load does not count them a second time.
            ClearPassings();
            LoadStoredPassings();
            // Set only after the load has returned, so an exception that leaves it makes the next
            // request load again. A range that could not be read is logged within the load, and
            // the run then counts as loaded with what it has.
            m_loaded = true;
        }
        auto reply = std::make_unique<CMessage>(DataMessage::kPassingsAll, request);
        *reply << m_id << static_cast<DWORD>(m_passings.size());
        reply->Reserve(static_cast<DWORD>(
            std::min<UINT64>(0xFFFFFFFFu - reply->GetOffset(),
                             static_cast<UINT64>(m_passings.size()) * CBasePassing::kMessageSize)));
        {
            // The reply of a long run is megabytes the system gives meanwhile (the loop asks the
            // heap for nothing, which would wait for that thread's pages of the moment).
            const platform::CPagesAhead pages(reply->GetData() + reply->GetOffset(),
                                              reply->GetCapacity() - reply->GetOffset());
            for (const CDMPassing* passing : m_passings.InIdOrder())
                passing->PassingToMessage(*reply);
        }
        return reply;
    }
    QRV_CATCH("CDMRun::OnGetPassings()")
}

// The passings stay in memory only as long as a client wants them. When the last one leaves they
// are released, and the next request reads them from the file again.
void CDMRun::OnDisconnectPassings(CMessage& request) {
    QRV_TRY {
        m_subscribers.erase(
            {request.GetSourceType(), request.GetSourceProcess(), request.GetSourceComputer()});
        if (m_subscribers.empty())
            ClearPassings();
    }
    QRV_CATCH("CDMRun::OnDisconnectPassings()")
}

// Passings, the competitors' counts and the container's own record of passings are reset together,
// because Keep and RequestCompetitor build all of them up again from nothing. Clearing m_loaded
// makes the next request read from the file.
void CDMRun::ClearPassings() {
    QRV_TRY {
        m_passings.Clear();
        m_loaded = false;
        for (CDMCompetitor* competitor : m_storedCompetitors->GetCompetitorsByID())
            competitor->SetPassingCount(0);
        m_storedCompetitors->ClearPassings();
    }
    QRV_CATCH("CDMRun::ClearPassings()")
}

// Searches only the passings in memory, so a stored passing of a run that is not loaded is not
// found. The pointer is into the run's own storage and must not be used after ClearPassings.
const CDMPassing* CDMRun::FindPassing(DWORD id) const {
    QRV_TRY {
        return m_passings.Find(id);
    }
    QRV_CATCH("CDMRun::FindPassing()")
}
