// CTrackXMLParser: creates tracks with their timelines from the XML document of data message 145
// (its body is one string, the text), which the console's track dialog sends when the operator
// commits a new track.
//
// Every `Track` element at the top of the document makes one track (Name, Length / 100 000,
// Units as the first custom field value, TimeOut and Separation as the photocell time-out and
// separation, kept in their limits), which is announced (33); then each of its `Timeline` children
// (UniqueID, Description, DecoderID, LoopID, LapCounter, InPit, TrackOrder) is entered and
// announced by the track (35). `Section` children create nothing. Numbers follow XMLReadNumber.
// A document that does not parse, holds no `Track`, or would create more than kXMLMaxRecords
// tracks and timelines creates nothing (the last with a log line).
//
// Use: the data manager makes one reader per message: construct, Initialize, ParseTrackXML,
// destroy. The reader owns its document; the data manager's services and track list are borrowed
// and outlive it. Threads: the data manager's module thread only; no locks.
#pragma once

#include <memory>

#include "platform/Types.h"

class CDMServices;
class CDMTrackList;
class CMessage;
class CXmlDocument;

class CTrackXMLParser {
public:
    CTrackXMLParser();
    virtual ~CTrackXMLParser();
    CTrackXMLParser(const CTrackXMLParser&) = delete;
    CTrackXMLParser& operator=(const CTrackXMLParser&) = delete;

    // `dataManager` broadcasts the tracks and logs; `trackList` creates them.
    void Initialize(CDMServices* dataManager, CDMTrackList* trackList);
    // Reads the text (a damaged body throws), parses it and runs ParseTrack.
    void ParseTrackXML(CMessage& message);
    // Creates the tracks and timelines of the parsed document.
    void ParseTrack();

private:
    // False (with a log line) when the document would create more records than allowed.
    bool CheckLimits();

    std::unique_ptr<CXmlDocument> m_document;
    CDMServices* m_dataManager = nullptr;
    CDMTrackList* m_trackList = nullptr;
};
