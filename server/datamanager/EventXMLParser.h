// CEventXMLParser: creates events, nested events and runs from the XML document of data message
// 146 (its body is one string, the text).
//
// Every `Event` element at the top of the document makes a top-level event; an `Event` inside an
// `Event` makes an event whose parent is the enclosing one unless its ParentEventID names another.
// Attributes: Name; Date (when not empty, the start date); ParentEventID (when not empty, the
// parent id); TrackID (only without a parent: when not empty the track id, otherwise none). An
// event with a parent takes its parent's track id; a parent that is no stored event gives no
// track (0xFFFFFFFF) and a log line. Each event is announced (49) as it is made, then its nested
// events (recursively), then its `Run` children after the last nested `Event` (Name), each
// announced (65). Numbers follow XMLReadNumber.
// A document that does not parse, holds no `Event`, nests `Event` elements deeper than
// kXMLMaxEventDepth, would create more than kXMLMaxRecords events and runs, or names a
// ParentEventID that is neither an event id nor -1 (none) creates nothing (the last three with a
// log line).
//
// Use: the data manager makes one reader per message: construct, Initialize, ParseEventXML,
// destroy. The reader owns its document; the data manager's services, event list and run list are
// borrowed and outlive it. Threads: the data manager's module thread only; no locks.
#pragma once

#include <memory>
#include <string>

#include "platform/Types.h"

class CDMEventList;
class CDMRunList;
class CDMServices;
class CMessage;
class CXmlDocument;

class CEventXMLParser {
public:
    CEventXMLParser();
    virtual ~CEventXMLParser();
    CEventXMLParser(const CEventXMLParser&) = delete;
    CEventXMLParser& operator=(const CEventXMLParser&) = delete;

    // `dataManager` broadcasts the events and logs; the lists create the records.
    void Initialize(CDMServices* dataManager, CDMEventList* eventList, CDMRunList* runList);
    // Reads the text (a damaged body throws), parses it and runs ParseEvents(0xFFFFFFFF).
    void ParseEventXML(CMessage& message);
    // Creates the events of the current level and, through recursion, everything below them.
    void ParseEvents(DWORD parentId);
    // Creates the runs of the current level from the current position on.
    void ParseRuns(DWORD eventId);

private:
    // False (with a log line) when the document nests too deep or creates too many records.
    bool CheckLimits();
    // Counts the events and runs of the current level and below into `records`; false when the
    // nesting is deeper than allowed or the count passes the limit.
    bool CountLevel(int depth, long long& records, std::string& refusal);

    std::unique_ptr<CXmlDocument> m_document;
    CDMServices* m_dataManager = nullptr;
    CDMEventList* m_eventList = nullptr;
    CDMRunList* m_runList = nullptr;
};
