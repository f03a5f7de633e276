/*
 * Copies an event from the client's mirror into plain values, lets the dialog change them, and
 * writes them back into an editable event. Open comes first: it settles the mode, on which the
 * title, the header, CanApply and the path through Apply depend. Apply looks the record up again
 * by id, obtains an editable copy or a new event from the client, fills it through WriteInto and
 * synchronises.
 */
#include "console/setup/EventFormModel.h"

#include <charconv>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/Event.h"
#include "kernel/QRVException.h"

namespace {

// Lies between the footers' indices, which is why FooterIndex jumps from 2 to 4.
constexpr int kSportIndex = 3;

}  // namespace

// `sport` holds a position in this table, while the event stores the code. They differ: position 4
// is code 6, since 5 is not offered.
const std::array<CEventFormModel::Sport, 9>& CEventFormModel::GetSports() {
    static const std::array<Sport, 9> sports = {{
        {"lgCombo_Karting", 1},
        {"lgCombo_Motorcross", 2},
        {"lgCombo_CarRacing", 3},
        {"lgCombo_MotorcycleRacing", 4},
        {"lgCombo_BicycleRacing", 6},
        {"lgCombo_Skating", 7},
        {"lgCombo_Running", 8},
        {"lgCombo_InlineSkating", 10},
        {"lgCombo_StockCar", 11},
    }};
    return sports;
}

// Code 10 gives 7, code 5 gives -1. So does 0, ReadSportCode's answer for unreadable text.
int CEventFormModel::FindSport(int code) {
    const auto& sports = GetSports();
    for (size_t i = 0; i < sports.size(); ++i)
        if (sports[i].code == code)
            return static_cast<int>(i);
    return -1;
}

// "  +7abc" gives 7, "abc" gives 0.
int CEventFormModel::ReadSportCode(const std::string& text) {
    // Read as the stored texts were always read: leading blanks skipped, digits up to the first
    // other character, nothing readable counting as 0.
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0;
    int code = 0;
    const char* first = text.data() + start;
    // std::from_chars accepts a minus sign but no plus sign, so the plus is skipped by hand.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), code);
    // A number too large for int also ends here, as an error, and counts as 0.
    if (error != std::errc() || end == first)
        return 0;
    return code == -1 ? 0 : code;
}

void CEventFormModel::Open(CRMComm* client, int eventID, int parentEventID, DWORD now) {
    QRV_TRY {
        m_client = client;
        m_eventID = eventID;
        m_parentEventID = parentEventID;
        const Cevent* record = nullptr;
        if (eventID != -1) {
            record = client != nullptr ? client->EventFind(static_cast<DWORD>(eventID)) : nullptr;
            // A parent id of -1 marks a top-level event, so the record itself tells event from
            // group. An id that is not found also yields EditEvent, with empty values; Apply then
            // returns Gone.
            m_parentEventID = record != nullptr ? static_cast<int>(record->GetParentEventID()) : -1;
            m_mode = m_parentEventID == -1 ? Mode::EditEvent : Mode::EditGroup;
        } else {
            m_mode = Mode::AddGroups;
            const Cevent* parent =
                client != nullptr ? client->EventFind(static_cast<DWORD>(parentEventID)) : nullptr;
            // Kept for the header line, which therefore shows the parent's name as it was at
            // opening.
            m_parentName = parent != nullptr ? parent->GetName() : std::string();
        }
        sport = -1;
        if (record == nullptr) {
            name = eventID == -1 ? CProgramContext::Translate("lgLabel_New_Group") : std::string();
            description.clear();
            m_begin = now;
            m_end = now;
            for (std::string& footer : footers)
                footer.clear();
            return;
        }
        name = record->GetName();
        description = record->GetDescription();
        m_begin = record->GetStartDate();
        m_end = record->GetEndDate();
        for (int i = 0; i < kFooterCount; ++i)
            footers[static_cast<size_t>(i)] = record->GetAdditionalField(FooterIndex(i));
        sport = FindSport(ReadSportCode(record->GetAdditionalField(kSportIndex)));
    }
    QRV_CATCH("CEventFormModel::Open()")
}

const char* CEventFormModel::GetTitleKey() const {
    return IsGroup() ? "lgTitle_Group_Settings" : "lgTitle_Event_Settings";
}

std::string CEventFormModel::GetHeaderText() const {
    switch (m_mode) {
        case Mode::EditEvent:
            return CProgramContext::Translate("lgLabel_Change_Event_Settings");
        case Mode::EditGroup:
            return CProgramContext::Translate("lgLabel_Change_Group_Settings");
        case Mode::AddGroups:
            break;
    }
    return CProgramContext::Translate("lgLabel_Create_New_Group", m_parentName);
}

// Editing is not checked here: a vanished record is noticed by Apply. For groups the parent is
// looked up on each call.
bool CEventFormModel::CanApply() const {
    if (m_mode != Mode::AddGroups)
        return true;
    return m_client != nullptr && m_client->EventFind(static_cast<DWORD>(m_parentEventID)) != nullptr;
}

// With 100 to 200, SetBegin(250) makes both 250, while SetBegin(150) leaves the end at 200.
void CEventFormModel::SetBegin(DWORD begin) {
    m_begin = begin;
    if (m_begin > m_end)
        m_end = m_begin;
}

// With 100 to 200, SetEnd(50) makes both 50.
void CEventFormModel::SetEnd(DWORD end) {
    m_end = end;
    if (m_end < m_begin)
        m_begin = m_end;
}

void CEventFormModel::WriteInto(CModifyEvent& event) const {
    event.SetName(name);
    event.SetStartDate(m_begin);
    event.SetEndDate(m_end);
    event.SetDescription(description);
    for (int i = 0; i < 3; ++i)
        event.SetAddData(FooterIndex(i), footers[static_cast<size_t>(i)]);
    // With no sport chosen the text is not written at all, so a code the list does not offer
    // survives the edit. Position 4 is written as "6".
    if (sport >= 0 && sport < static_cast<int>(GetSports().size()))
        event.SetAddData(kSportIndex, std::to_string(GetSports()[static_cast<size_t>(sport)].code));
    event.SetAddData(FooterIndex(3), footers[3]);
}

// Nothing is sent unless an editable event was obtained; the single Synchronize follows after all
// fields are set.
CEventFormModel::ApplyResult CEventFormModel::Apply() {
    QRV_TRY {
        if (m_client == nullptr)
            return ApplyResult::Gone;
        CModifyEvent* copy = nullptr;
        if (m_mode != Mode::AddGroups) {
            const Cevent* record = m_client->EventFind(static_cast<DWORD>(m_eventID));
            if (record == nullptr)
                return ApplyResult::Gone;
            copy = m_client->EventGetModify(record);
        } else {
            const Cevent* parent = m_client->EventFind(static_cast<DWORD>(m_parentEventID));
            if (parent == nullptr)
                return ApplyResult::Refused;
            copy = m_client->EventGetNew();
            if (copy != nullptr) {
                // A new group takes its track from the parent event, as the form has no field for
                // it.
                copy->SetTrackID(parent->GetTrackID());
                copy->SetParentEventID(static_cast<DWORD>(m_parentEventID));
            }
        }
        if (copy == nullptr)
            return ApplyResult::Gone;
        WriteInto(*copy);
        m_client->Synchronize();
        return ApplyResult::Applied;
    }
    QRV_CATCH("CEventFormModel::Apply()")
}

// The other values stay, so the next group starts with the same description and dates.
void CEventFormModel::PrepareNextGroup() {
    name = CProgramContext::Translate("lgLabel_New_Group");
}
