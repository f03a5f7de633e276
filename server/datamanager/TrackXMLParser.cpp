/*
 * Turns the text of one message into tracks with two walks over the parsed document: a counting
 * walk that may refuse it, then a creating walk. Both walks move the same position in the
 * document, so each resets it before starting and pairs every LevelDown with a LevelUp. Initialize
 * has to come before parsing because the track list is used without a null test, whereas a null
 * data manager only leaves out the log line and the track broadcast.
 */
#include "server/datamanager/TrackXMLParser.h"

#include <string>
#include <utility>
#include <vector>

#include "common/XmlDocument.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/Data.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/DMTrack.h"
#include "server/datamanager/DMTrackList.h"
#include "server/datamanager/XMLParser.h"

namespace {

// A negative number wraps to the unsigned range, so "-1" becomes 0xFFFFFFFF; text that does not
// start with a number gives 0.
DWORD NumberOf(const CXmlDocument& doc, const char* attribute) {
    return static_cast<DWORD>(XMLReadNumber(doc.AttributeGet(attribute)));
}

// The Units text becomes the track's first custom field value. The track list gives a new track
// one empty value per track field, so the value goes in front of those instead of after them.
void SetUnits(CDMTrack& track, const std::string& units) {
    // This has to be a copy, because the loop below empties the track's own list.
    const std::vector<std::string> values = track.GetAdditionalData();
    // Removing from the last index down keeps the indexes still to be removed valid.
    for (std::size_t i = values.size(); i-- > 0;)
        track.RemoveField(static_cast<DWORD>(i));
    track.AddField(units);
    // Starts at 1 because the units take the place of the first value: three values a, b, c become
    // units, b, c, and a track with none ends up with the units alone.
    for (std::size_t i = 1; i < values.size(); ++i)
        track.AddField(values[i]);
}

}  // namespace

CTrackXMLParser::CTrackXMLParser() : m_document(std::make_unique<CXmlDocument>()) {}

// Defined here because the header only declares CXmlDocument, and the unique_ptr needs the
// complete type to delete it.
CTrackXMLParser::~CTrackXMLParser() = default;

void CTrackXMLParser::Initialize(CDMServices* dataManager, CDMTrackList* trackList) {
    QRV_TRY {
        m_dataManager = dataManager;
        m_trackList = trackList;
    }
    QRV_CATCH("CTrackXMLParser::Initialize()")
}

void CTrackXMLParser::ParseTrackXML(CMessage& message) {
    QRV_TRY {
        std::string text;
        message >> text;
        m_document->DocumentParse(text);
        ParseTrack();
    }
    QRV_CATCH("CTrackXMLParser::ParseTrackXML()")
}

// Counts before anything is created, so a refusal leaves no half-made set of tracks. Both loops
// stop at the first record past the limit, so an oversized document is not walked to its end.
bool CTrackXMLParser::CheckLimits() {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        long long records = 0;
        doc.PositionReset();
        while (records <= kXMLMaxRecords && doc.ElementFind("Track")) {
            ++records;
            doc.LevelDown();
            while (records <= kXMLMaxRecords && doc.ElementFind("Timeline"))
                ++records;
            doc.LevelUp();
        }
        doc.PositionReset();
        if (records <= kXMLMaxRecords)
            return true;
        if (m_dataManager != nullptr)
            m_dataManager->WriteLog("Track document refused, nothing created: more than " +
                                    std::to_string(kXMLMaxRecords) + " tracks and timelines");
        return false;
    }
    QRV_CATCH("CTrackXMLParser::CheckLimits()")
}

void CTrackXMLParser::ParseTrack() {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        if (!doc.DocumentIsValid() || !CheckLimits())
            return;
        doc.PositionReset();
        while (doc.ElementFind("Track")) {
            CDMTrack* track = m_trackList->CreateTrack();
            track->SetName(doc.AttributeGet("Name"));
            // The attribute is read as a whole number and then scaled: "250000" gives 2.5.
            track->SetLength(static_cast<double>(XMLReadNumber(doc.AttributeGet("Length"))) / 100000.0);
            SetUnits(*track, doc.AttributeGet("Units"));
            track->SetPhotocellTimeout(NumberOf(doc, "TimeOut"));
            track->SetPhotocellSeparation(NumberOf(doc, "Separation"));
            // Runs after both setters and before the broadcast, so that the message carries the
            // checked values.
            track->CheckPhotocellSettings();
            if (m_dataManager != nullptr) {
                CMessage message(DataMessage::kTrackAdd, 0, 0, 0);
                track->TrackToMessage(message);
                m_dataManager->BroadcastMessage(message);
            }

            doc.LevelDown();
            while (doc.ElementFind("Timeline")) {
                std::unique_ptr<CDMTimeline> timeline = track->GetNewTimeline();
                // Only the low 8 bits are kept: 300 becomes 44. LoopID and TrackOrder are cut the
                // same way.
                timeline->SetID(static_cast<BYTE>(NumberOf(doc, "UniqueID")));
                timeline->SetDescription(doc.AttributeGet("Description"));
                timeline->SetDecoderID(NumberOf(doc, "DecoderID"));
                timeline->SetLoopID(static_cast<BYTE>(NumberOf(doc, "LoopID")));
                // Starts from the flags the new timeline came with, so that only the two bits
                // named below change.
                BYTE flags = timeline->GetFlags();
                flags = NumberOf(doc, "LapCounter") != 0 ? (flags | kTimelineLapCounter)
                                                         : (flags & ~kTimelineLapCounter);
                flags = NumberOf(doc, "InPit") != 0 ? (flags | kTimelineInPit) : (flags & ~kTimelineInPit);
                timeline->SetFlags(flags);
                timeline->SetTrackOrder(static_cast<BYTE>(NumberOf(doc, "TrackOrder")));
                track->AddNewTimeline(std::move(timeline));
            }
            // Sections follow the timelines and make nothing.
            while (doc.ElementFind("Section")) {
            }
            // Back to the track, so that the next search goes on with its siblings instead of its
            // children.
            doc.LevelUp();
        }
    }
    QRV_CATCH("CTrackXMLParser::ParseTrack()")
}
