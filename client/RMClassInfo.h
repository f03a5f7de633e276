// CRMClassInfo: which small picture belongs to a competitor class.
//
// Defined classes keep their picture in the competitor database as class entries: competitors
// whose last name is exactly "ClassCompetitor", whose class text names the class and whose class
// picture holds the picture index plus one. A class without a class entry still gets a stable
// picture from its name: the CRC-32 of the name's bytes modulo 8. Whatever was decided for a name
// stays until a class entry replaces it; removing a class entry forgets nothing, and a new
// competitor database (a later complete data set) adds to the map without emptying it.
//
// The class picture travels in the competitor record's grid-source-laps field, which a class
// entry has no other use for (ClassPictureOf).
//
// Ownership: the client data root owns it; the competitors subject it observes is not owned (the
// observer base detaches it from a subject that goes, and from every subject when it goes).
// Threads: the thread that runs the hosting module; no locks.
#pragma once

#include <map>
#include <string>

#include "datamodel/Subjects.h"
#include "platform/Types.h"

class CBaseCompetitor;
class CBaseEvent;

// The class picture of a class entry (picture index plus one, 0 or below for none).
int ClassPictureOf(const CBaseCompetitor& competitor);

class CRMClassInfo : public CCompetitorsObserver {
public:
    static constexpr const char* kClassCompetitor = "ClassCompetitor";

    CRMClassInfo();
    ~CRMClassInfo() override;

    // Observes the event's competitors and checks each in ascending id order; nothing for none.
    void Initialize(CBaseEvent* event);
    // Kinds 0, 1 and 2 check the changed competitors of the subject's event in list order; a
    // removal (3) and any other kind change nothing.
    void OnNotify(ENotifyKind kind, CCompetitorsSubject* subject) override;
    // A class entry stores its picture under its class text; any other competitor is passed over.
    void CheckCompetitor(const CBaseCompetitor& competitor);
    // The picture index (0-255) of the class; a name met for the first time without a class entry
    // gets (and keeps) the CRC-32 of its bytes modulo 8.
    int GetClassImage(const std::string& className);

    const std::map<std::string, BYTE>& GetClassPictures() const { return m_pictures; }

private:
    // Byte order of the names (std::string compares unsigned bytes).
    std::map<std::string, BYTE> m_pictures;
};
