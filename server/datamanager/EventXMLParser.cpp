/*
 * Turns an XML event document into stored events and runs in two walks over one parsed tree. The
 * first walk only counts and checks, the second creates, so a document over a limit leaves no
 * records behind. Both walks recurse through nested events and share the single cursor in
 * m_document, so a LevelDown has to be matched by a LevelUp before the search for siblings goes
 * on. Initialize has to come first, because the lists are used without a null check.
 */
#include "server/datamanager/EventXMLParser.h"

#include "common/XmlDocument.h"
#include "datamodel/Data.h"
#include "datamodel/RecordIDs.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/datamanager/DMEvent.h"
#include "server/datamanager/DMEventList.h"
#include "server/datamanager/DMRun.h"
#include "server/datamanager/DMRunList.h"
#include "server/datamanager/DMServices.h"
#include "server/datamanager/XMLParser.h"

namespace {

// Stands for both "no parent" and "no track".
constexpr DWORD kNone = 0xFFFFFFFF;

}  // namespace

CEventXMLParser::CEventXMLParser() : m_document(std::make_unique<CXmlDocument>()) {}

CEventXMLParser::~CEventXMLParser() = default;

void CEventXMLParser::Initialize(CDMServices* dataManager, CDMEventList* eventList, CDMRunList* runList) {
    QRV_TRY {
        m_dataManager = dataManager;
        m_eventList = eventList;
        m_runList = runList;
    }
    QRV_CATCH("CEventXMLParser::Initialize()")
}

// Text that does not parse is dropped here without a log line; a document over the limits is
// logged by CheckLimits.
void CEventXMLParser::ParseEventXML(CMessage& message) {
    QRV_TRY {
        std::string text;
        message >> text;
        if (!m_document->DocumentParse(text) || !CheckLimits())
            return;
        m_document->PositionReset();
        ParseEvents(kNone);
    }
    QRV_CATCH("CEventXMLParser::ParseEventXML()")
}

// `records` runs on through the whole recursion, so the limit holds for the document and not for
// one level. It looks for events first and runs second, as the creating walk does, so that both
// meet the same elements. A refusal returns from the middle of the tree without LevelUp;
// CheckLimits puts the cursor back.
bool CEventXMLParser::CountLevel(int depth, long long& records, std::string& refusal) {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        while (doc.ElementFind("Event")) {
            if (depth > kXMLMaxEventDepth) {
                refusal = "events nested deeper than " + std::to_string(kXMLMaxEventDepth);
                return false;
            }
            ++records;
            // A parent named by the document is a client's id like any other: of its kind or
            // none, never the competitor database.
            const std::string parentText = doc.AttributeGet("ParentEventID");
            if (!parentText.empty()) {
                const auto parent = static_cast<DWORD>(XMLReadNumber(parentText));
                if (!IsParentEventID(parent)) {
                    refusal = "ParentEventID " + parentText + " of \"" + doc.AttributeGet("Name") +
                              "\" is not an event";
                    return false;
                }
            }
            doc.LevelDown();
            if (!CountLevel(depth + 1, records, refusal))
                return false;
            // Stops one past the limit, so a huge list of runs is not walked to its end just to be
            // refused.
            while (records <= kXMLMaxRecords && doc.ElementFind("Run"))
                ++records;
            doc.LevelUp();
            if (records > kXMLMaxRecords) {
                refusal = "more than " + std::to_string(kXMLMaxRecords) + " events and runs";
                return false;
            }
        }
        return true;
    }
    QRV_CATCH("CEventXMLParser::CountLevel()")
}

bool CEventXMLParser::CheckLimits() {
    QRV_TRY {
        long long records = 0;
        std::string refusal;
        m_document->PositionReset();
        const bool accepted = CountLevel(1, records, refusal);
        m_document->PositionReset();
        if (!accepted && m_dataManager != nullptr)
            m_dataManager->WriteLog("Event document refused, nothing created: " + refusal);
        return accepted;
    }
    QRV_CATCH("CEventXMLParser::CheckLimits()")
}

// `parentId` is the enclosing event, or kNone at the top level. An event's own ParentEventID wins
// over it: nested in event 12 it gets parent 12, but with ParentEventID 7 it gets parent 7 and the
// track of 7.
void CEventXMLParser::ParseEvents(DWORD parentId) {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        while (doc.ElementFind("Event")) {
            CDMEvent* event = m_eventList->CreateEvent();
            event->SetName(doc.AttributeGet("Name"));
            const std::string date = doc.AttributeGet("Date");
            if (!date.empty())
                event->SetStartDate(static_cast<DWORD>(XMLReadNumber(date)));
            const std::string parentText = doc.AttributeGet("ParentEventID");
            const DWORD parent =
                parentText.empty() ? parentId : static_cast<DWORD>(XMLReadNumber(parentText));
            event->SetParentEventID(parent);
            DWORD trackId = kNone;
            // TrackID counts only for an event without a parent; a child takes its parent's track,
            // which is already set because the parent is finished before its children are read.
            if (parent == kNone) {
                const std::string trackText = doc.AttributeGet("TrackID");
                if (!trackText.empty())
                    trackId = static_cast<DWORD>(XMLReadNumber(trackText));
            } else if (const CDMEvent* parentEvent = m_eventList->FindEvent(parent); parentEvent != nullptr) {
                trackId = parentEvent->GetTrackID();
            } else if (m_dataManager != nullptr) {
                m_dataManager->WriteLog("Event document: parent " + std::to_string(parent) + " of \"" +
                                        event->GetName() + "\" is no stored event; the event has no track");
            }
            event->SetTrackID(trackId);
            event->SetChanged(1);
            // Sent once name, date, parent and track are set, and before the children are made, so
            // subscribers hear of a parent before its nested events and runs.
            if (m_dataManager != nullptr) {
                CMessage message(DataMessage::kEventAdd, 0, 0, 0);
                event->EventToMessage(message);
                m_dataManager->BroadcastMessage(message);
            }
            const DWORD id = event->GetID();
            doc.LevelDown();
            ParseEvents(id);
            ParseRuns(id);
            doc.LevelUp();
        }
    }
    QRV_CATCH("CEventXMLParser::ParseEvents()")
}

// Called only for an open event, so a Run element outside any event is neither counted nor
// created. The name is set before RunAutoAdded gets the run.
void CEventXMLParser::ParseRuns(DWORD eventId) {
    QRV_TRY {
        CXmlDocument& doc = *m_document;
        while (doc.ElementFind("Run")) {
            CDMRun* run = m_runList->CreateRun(eventId);
            run->SetName(doc.AttributeGet("Name"));
            m_runList->RunAutoAdded(*run);
        }
    }
    QRV_CATCH("CEventXMLParser::ParseRuns()")
}
