// CDMChampionship: a championship as the data manager stores it in "Championships.data": the
// shared championship record (its definition is the XML text the consoles' championship manager
// writes and reads) with its file record. The championship list loads and saves the file and
// handles its messages.
//
// File record (every file version; little-endian, a text is a DWORD length and its bytes):
//   id DWORD, flag byte BYTE, definition, second text, third text.
// The message form (CBaseChampionship) puts the definition before the flag byte. In the data
// model the definition is the championship text and the flag byte the spare byte.
//
// Threads: the data manager's module thread only.
#pragma once

#include "datamodel/BaseChampionship.h"
#include "platform/Types.h"

class CKXBuffer;

class CDMChampionship : public CBaseChampionship {
public:
    static constexpr DWORD kDiskMinimumSize = 17;

    CDMChampionship();
    ~CDMChampionship() override;
    CDMChampionship(const CDMChampionship&) = default;
    CDMChampionship& operator=(const CDMChampionship&) = default;

    // One record; every file version has this layout, so `version` is not used. Throws on a
    // damaged record.
    void Read(CKXBuffer& buffer, DWORD version);
    void Write(CKXBuffer& buffer) const;
};
