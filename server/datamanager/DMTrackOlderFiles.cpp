// Readers of the track file layouts before 3.0.0 (timelines with a 1-byte decoder id) and before
// 2.0.0 (no timelines: each track lists old sections that name their start and end loop by
// decoder id and loop number; a start/finish section stands for the lap itself).
//
// Pre-2.0 track record: id 4, timestamp 4, old flag 1, name, venue, length 8, photocell timeout
// 4 and separation 4 (both a hundred times larger then, timeout first), decimals 1, custom field
// values (count, texts), old sections (count, records), decoder entries (count, entries),
// main-track order and pit-lane order (count, (decoder id 1, loop 1) pairs each), special loop
// (decoder id 1, loop 1).
// Old section: old id 4, start decoder id 1, start loop 1, end decoder id 1, end loop 1, name,
// description, length 8, start/finish marker 1, old flag 1, ignored 1, drop marker 1.
// Decoder entry: ignored 4, decoder id 1, entry flags 1, name.
#include <memory>
#include <string>

#include "datamodel/RecordIO.h"
#include "kernel/KXBuffer.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMTrack.h"

namespace {

constexpr DWORD kDecoderEntryMinimumSize = 10;
constexpr DWORD kLoopPairSize = 2;

BYTE WithBit(BYTE flags, BYTE bit, bool set) {
    return set ? static_cast<BYTE>(flags | bit) : static_cast<BYTE>(flags & ~bit);
}

}  // namespace

void CDMTimeline::Read_pre30(CKXBuffer& buffer) {
    QRV_TRY {
        BYTE id = 0;
        BYTE flags = 0;
        std::string name;
        BYTE decoder = 0;
        BYTE loop = 0;
        BYTE order = 0;
        double extra = 0;
        buffer >> id >> flags >> name >> decoder >> loop >> order >> extra;
        SetID(id);
        SetFlags(flags);
        SetDescription(name);
        SetDecoderID(decoder);
        SetLoopID(loop);
        SetTrackOrder(order);
        SetSpareValue(extra);
    }
    QRV_CATCH("CDMTimeline::Read_pre30()")
}

BYTE CDMSection::Read_pre20(CKXBuffer& buffer, CDMTimeline& start, CDMTimeline& end) {
    QRV_TRY {
        DWORD oldId = 0;
        BYTE startDecoder = 0;
        BYTE startLoop = 0;
        BYTE endDecoder = 0;
        BYTE endLoop = 0;
        std::string name;
        std::string description;
        double length = 0;
        BYTE startFinish = 0;
        BYTE oldFlag = 0;
        BYTE ignored = 0;
        buffer >> oldId >> startDecoder >> startLoop >> endDecoder >> endLoop >> name >> description >>
            length >> startFinish >> oldFlag >> ignored >> m_dropMarker;
        SetID(static_cast<BYTE>(oldId));
        SetName(name);
        SetDescription(description);
        SetLength(length);
        SetFlags(WithBit(GetFlags(), 0x01, oldFlag != 0));
        start.SetDecoderID(startDecoder);
        start.SetLoopID(startLoop);
        end.SetDecoderID(endDecoder);
        end.SetLoopID(endLoop);
        return startFinish;
    }
    QRV_CATCH("CDMSection::Read_pre20()")
}

CDMTimeline* CDMTrack::FindTimeline(const CBaseTimeline& timeline) const {
    QRV_TRY {
        for (CDMTimeline* held : GetTimelinesByID())
            if (held->GetDecoderID() == timeline.GetDecoderID() && held->GetLoopID() == timeline.GetLoopID())
                return held;
        return nullptr;
    }
    QRV_CATCH("CDMTrack::FindTimeline(CBaseTimeline)")
}

CDMTimeline* CDMTrack::PlaceOldTimeline(std::unique_ptr<CDMTimeline> timeline) {
    QRV_TRY {
        if (CDMTimeline* held = FindTimeline(*timeline))
            return held;
        if (m_nextTimelineId >= kSmallIDsUsedUp)
            ThrowQRVException("more loops than timeline ids");
        timeline->SetID(static_cast<BYTE>(m_nextTimelineId));
        return AddTimelineToVector(std::move(timeline));
    }
    QRV_CATCH("CDMTrack::PlaceOldTimeline()")
}

void CDMTrack::Read_pre20(CKXBuffer& buffer, DWORD /*version*/, DWORD fieldCount) {
    QRV_TRY {
        BYTE oldFlag = 0;
        DWORD timeout = 0;
        DWORD separation = 0;
        buffer >> m_id >> m_timeStamp >> oldFlag >> m_name >> m_venue >> m_length >> timeout >> separation >>
            m_decimals;
        m_flags = WithBit(m_flags, 0x01, oldFlag != 0);
        m_photocellTimeout = timeout / 100;
        m_photocellSeparation = separation / 100;
        RecordReadTexts(buffer, m_additional);
        CheckFields(fieldCount);

        DWORD count = RecordReadCountDword(buffer, CDMSection::kDiskMinimumSize_pre20);
        for (DWORD i = 0; i < count; ++i) {
            auto section = std::make_unique<CDMSection>();
            auto start = std::make_unique<CDMTimeline>();
            auto end = std::make_unique<CDMTimeline>();
            const BYTE startFinish = section->Read_pre20(buffer, *start, *end);
            if (section->GetDropMarker() != 0)
                continue;
            CDMTimeline* first = PlaceOldTimeline(std::move(start));
            CDMTimeline* last = PlaceOldTimeline(std::move(end));
            // A start/finish section is the lap itself: its loops count laps, no section stays.
            // The start/finish check does not run on these flags; the track gets its start/finish
            // timelines when it is next read from its current-layout file.
            if (startFinish != 0) {
                first->SetFlags(first->GetFlags() | kTimelineLapCounter);
                last->SetFlags(last->GetFlags() | kTimelineLapCounter);
                continue;
            }
            if (m_nextSectionId >= kSmallIDsUsedUp)
                ThrowQRVException("more sections than section ids");
            section->SetStartTimelineID(first->GetID());
            section->SetEndTimelineID(last->GetID());
            section->SetID(static_cast<BYTE>(m_nextSectionId));
            AddSectionToVector(std::move(section));
        }
        UpdateTimelineLookup();
        const std::vector<CDMTimeline*> timelines = GetTimelinesByID();

        count = RecordReadCountDword(buffer, kDecoderEntryMinimumSize);
        for (DWORD i = 0; i < count; ++i) {
            DWORD ignored = 0;
            BYTE decoder = 0;
            BYTE flags = 0;
            std::string name;
            buffer >> ignored >> decoder >> flags >> name;
            for (CDMTimeline* timeline : timelines) {
                if (timeline->GetDecoderID() != decoder)
                    continue;
                timeline->SetDescription(name);
                timeline->SetFlags(WithBit(timeline->GetFlags(), kTimelineDecoderEntry, (flags & 0x02) != 0));
            }
        }

        // The main-track list first, then the pit-lane list: a loop named in both ends in the pit.
        for (bool inPit : {false, true}) {
            count = RecordReadCountDword(buffer, kLoopPairSize);
            for (DWORD i = 0; i < count; ++i) {
                BYTE decoder = 0;
                BYTE loop = 0;
                buffer >> decoder >> loop;
                for (CDMTimeline* timeline : timelines) {
                    if (timeline->GetDecoderID() != decoder || timeline->GetLoopID() != loop)
                        continue;
                    timeline->SetFlags(WithBit(timeline->GetFlags(), kTimelineInPit, inPit));
                    timeline->SetTrackOrder(static_cast<BYTE>(i));
                }
            }
        }

        BYTE decoder = 0;
        BYTE loop = 0;
        buffer >> decoder >> loop;
        for (CDMTimeline* timeline : timelines)
            if (timeline->GetDecoderID() == decoder && timeline->GetLoopID() == loop)
                timeline->SetFlags(timeline->GetFlags() | kTimelineSpecialLoop);
        TimelinesSort();
    }
    QRV_CATCH("CDMTrack::Read_pre20()")
}
