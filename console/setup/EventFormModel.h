// CEventFormModel: what the event dialog decides, without a window: its mode (edit an event, edit
// a group, add groups to an event), the values its controls show, how the two dates hold each
// other, and what an apply writes into the editable event. The new-event wizard's first page
// shares its sport table and date rules.
//
// The event's additional texts: 0, 1, 2 and 4 are the four footer lines of the print-out, 3 the
// sport as a decimal code. A code the list does not offer (5, 9, anything unknown) shows no sport
// and is left as it was, as is an empty or non-numeric text.
//
// Groups keep what the short form hides: an edited group writes back the footers, dates and sport
// it was opened with; a new group gets empty footers, the current time as both dates and no sport.
//
// Ownership: the client is lent and must outlive the model; no record is held between calls (the
// edited record is looked up again by id when applying). Threads: the user-interface thread.
#pragma once

#include <array>
#include <string>

#include "platform/Types.h"

class CModifyEvent;
class CRMComm;

class CEventFormModel {
public:
    static constexpr int kNameLimit = 40;
    static constexpr int kDescriptionLimit = 200;
    static constexpr int kFooterLimit = 75;
    static constexpr int kFooterCount = 4;
    static constexpr DWORD kEventPicture = 12078;
    static constexpr DWORD kGroupPicture = 12083;

    struct Sport {
        const char* key;
        int code;
    };
    // The sports offered, in list order.
    static const std::array<Sport, 9>& GetSports();
    // The list index of `code`, -1 when the list does not offer it.
    static int FindSport(int code);
    // The code a stored text names: 0 for an empty or non-numeric text and for -1.
    static int ReadSportCode(const std::string& text);
    // The additional index of footer `footer` (0 to 3): 0, 1, 2, 4.
    static int FooterIndex(int footer) { return footer < 3 ? footer : 4; }

    enum class Mode { EditEvent, EditGroup, AddGroups };
    enum class ApplyResult {
        Applied,
        // The edited event is gone from the mirror: nothing sent, the dialog closes as cancelled.
        Gone,
        // Groups of an event the mirror does not hold would be orphans: nothing sent.
        Refused,
    };

    // (id, -1) edits that event or group; (-1, event id) adds groups to that event. Fills the
    // values from the mirror as the dialog opens. `now` is the current time in record seconds.
    void Open(CRMComm* client, int eventID, int parentEventID, DWORD now);

    Mode GetMode() const { return m_mode; }
    bool IsGroup() const { return m_mode != Mode::EditEvent; }
    int GetEventID() const { return m_eventID; }
    int GetParentEventID() const { return m_parentEventID; }
    const char* GetTitleKey() const;
    // The header line, translated.
    std::string GetHeaderText() const;
    DWORD GetPicture() const { return IsGroup() ? kGroupPicture : kEventPicture; }
    bool IsNextShown() const { return m_mode == Mode::AddGroups; }
    // False while adding groups to an event the mirror does not hold.
    bool CanApply() const;

    // Either date moves the other when they would cross; equal values stay.
    void SetBegin(DWORD begin);
    void SetEnd(DWORD end);
    DWORD GetBegin() const { return m_begin; }
    DWORD GetEnd() const { return m_end; }

    // Writes every field into a new or editable event and synchronises once.
    ApplyResult Apply();
    // After a group was added: the next one starts with the translated "lgLabel_New_Group".
    void PrepareNextGroup();

    // Writes the fields in the order the server's copy expects them: name, dates, description,
    // footers 1 to 3, the sport when one is chosen, footer 4.
    void WriteInto(CModifyEvent& event) const;

    std::string name;
    std::string description;
    std::array<std::string, kFooterCount> footers;
    // List index of the chosen sport, -1 for none.
    int sport = -1;

private:
    CRMComm* m_client = nullptr;
    Mode m_mode = Mode::EditEvent;
    int m_eventID = -1;
    int m_parentEventID = -1;
    std::string m_parentName;
    DWORD m_begin = 0;
    DWORD m_end = 0;
};
