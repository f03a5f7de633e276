/*
 * Takes a competitor or merge row that an operator adds or edits from a queue of requests to the
 * client's records. CCarDriverQueue hands out one object at a time, and PrepareShown attaches the
 * stored record to it and may turn a run edit into a completion, which Check and Commit then
 * branch on. Check stops at the first problem and writes generated registrations into the form, so
 * Commit needs that same form afterwards. Commit fills an editable copy from the form, spreads
 * copies of it to the database, the group or its runs as the form's options ask, and synchronizes
 * the client at the end.
 */
#include "console/registration/CarDriverRules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseTxTranslation.h"
#include "datamodel/CompetitorContainer.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

using namespace CarDriver;

namespace carddriver_detail {

// Goes through unsigned char because toupper is undefined for negative values, which a plain char
// can hold for letters outside ASCII.
std::string Upper(std::string text) {
    for (char& ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// The cell as it is without its transponders: every other field of its record is copied over.
void EmptyTransponders(CModifyMergeCell& cell) {
    // Starts from a fresh cell and carries the fields over one by one. A field that is not in this
    // list falls back to its default in the merged row, so a field added to the cell needs its own
    // line here.
    CModifyMergeCell empty;
    empty.SetSourceID(cell.GetSourceID());
    empty.SetPosition(cell.GetPosition());
    empty.SetBestTime(cell.GetBestTime());
    empty.SetBestLap(cell.GetBestLap());
    empty.SetBestSpeed(cell.GetBestSpeed());
    empty.SetSecondBestTime(cell.GetSecondBestTime());
    empty.SetSecondBestLap(cell.GetSecondBestLap());
    empty.SetSecondBestSpeed(cell.GetSecondBestSpeed());
    empty.SetLaps(cell.GetLaps());
    empty.SetTotalTime(cell.GetTotalTime());
    empty.SetMergePoints(cell.GetMergePoints());
    empty.SetCarRegistration(cell.GetCarRegistration());
    empty.SetDriverRegistration(cell.GetDriverRegistration());
    empty.SetNumber(cell.GetNumber());
    empty.SetFirstName(cell.GetFirstName());
    empty.SetLastName(cell.GetLastName());
    empty.SetClass(cell.GetClass());
    empty.SetPoints(cell.GetBasePoints());
    empty.SetComment(cell.GetComment());
    // Additional fields are copied by index up to the cell's own count, so none beyond the ones it
    // has are created.
    for (int index = 0; index < cell.GetAdditionalCount(); ++index)
        empty.SetAddData(index, cell.GetAdditionalField(index));
    cell = empty;
}

}  // namespace carddriver_detail

// ---- CCarDriverQueue ----------------------------------------------------------------------------

const CBaseCompetitor* CCarDriverObject::ShownRecord() const {
    // A competitor wins over a merge row. The row is represented by its totals cell, the same cell
    // that WriteForm changes, so Check compares an edit with what would be overwritten. An add has
    // neither pointer set by PrepareShown and yields null.
    if (shown != nullptr)
        return shown;
    return shownRow != nullptr ? &shownRow->GetTotalsCell() : nullptr;
}

// New requests go to the end and leave the current one alone. The queue owns each object through a
// unique_ptr, so the raw pointer in m_current stays valid while others are added.
void CCarDriverQueue::Add(int kind, DWORD ownerID, DWORD key, const std::string& className) {
    auto object = std::make_unique<CCarDriverObject>();
    object->kind = kind;
    object->ownerID = ownerID;
    object->key = key;
    object->className = className;
    m_items.push_back(std::move(object));
}

// Picks the front item only when nothing is current, so repeated calls return the same object
// until FinishCurrent or Clear lets go of it. An empty queue gives null.
CCarDriverObject* CCarDriverQueue::PrepareNext() {
    if (m_current == nullptr && !m_items.empty())
        m_current = m_items.front().get();
    return m_current;
}

// Ends work on the current object and normally removes it. With keepSingleAdd, an add that is the
// only item left stays queued, and the next PrepareNext returns it again for another competitor;
// with a second item waiting, the add is removed like any other.
void CCarDriverQueue::FinishCurrent(bool keepSingleAdd) {
    if (m_current == nullptr)
        return;
    if (keepSingleAdd && m_current->IsAdd() && m_items.size() == 1) {
        // The kept object must not carry record pointers into its next round, where they could
        // refer to storage the client has since moved.
        m_current->shown = nullptr;
        m_current->modify = nullptr;
        m_current = nullptr;
        return;
    }
    // Matches by address, not by kind or key, so an equal request queued twice loses only the one
    // just finished. The predicate reads m_current, which is why it is reset only after the
    // removal.
    m_items.remove_if(
        [this](const std::unique_ptr<CCarDriverObject>& item) { return item.get() == m_current; });
    m_current = nullptr;
}

// Destroys the objects too, so a pointer obtained from PrepareNext must not be used after this.
void CCarDriverQueue::Clear() {
    m_items.clear();
    m_current = nullptr;
}

// ---- fields -------------------------------------------------------------------------------------

void DedupeTransponders(DWORD& t1, DWORD& t2, DWORD& t3) {
    // Blanks repeats, then closes a gap in the middle. For 5, 5, 7 the second becomes 0 and the 7
    // moves up, giving 5, 7, 0; for 5, 7, 7 the result is the same. An empty first field is not
    // filled: 0, 5, 5 ends as 0, 5, 0.
    if (t2 == t1)
        t2 = 0;
    if (t2 == t3)
        t2 = 0;
    if (t3 == t1)
        t3 = 0;
    // Has to come after the comparisons, since they are what may open the gap.
    if (t2 == 0 && t3 != 0) {
        t2 = t3;
        t3 = 0;
    }
}

// Joins the checksum of the text and a time part in hexadecimal, so the same text gets another
// registration at another tick. With a checksum of 3 and ticks of 0x10005, the low 16 bits are 5,
// the time part is 15 and the result is "3f".
std::string GenerateRegistration(const CCrc16& crc, const std::string& text, DWORD ticks) {
    const WORD sum = crc.CalculateString(text.c_str());
    // A checksum of 0 would make every time part 0 and take the clock out of the result, so 1
    // stands in for it.
    const DWORD multiplier = sum == 0 ? 1 : sum;
    const WORD timePart = static_cast<WORD>((ticks & 0xFFFF) * multiplier);
    // Both parts are 16 bits wide and give at most four hex digits each, so eight characters and
    // the terminator fit.
    char registration[16];
    std::snprintf(registration, sizeof registration, "%x%x", static_cast<unsigned>(sum),
                  static_cast<unsigned>(timePart));
    return registration;
}

// ---- CDriverIDSlots -----------------------------------------------------------------------------

void CDriverIDSlots::SetTransponder(int slot, DWORD number, const std::string& name) {
    m_transponders[slot] = number;
    m_names[slot] = name;
    // The flag is worked out again on each call from slot 1, whichever slot was just set: driver
    // bits in that slot mean one transponder shared by several drivers.
    m_flag = (m_transponders[1] & kDriverBitsMask) != 0 ? 1 : 0;
}

// A slot past the end leaves number and name untouched, so the caller has to give them a sensible
// value beforehand.
void CDriverIDSlots::GetTransponder(int slot, DWORD& number, std::string& name) {
    if (slot > kDriverSlots - 1)
        return;
    number = m_transponders[slot];
    name = m_names[slot];
}

// A slot holding 0 shows as an empty field rather than as a formatted zero.
std::string CDriverIDSlots::RowTransponderText(int row) {
    const DWORD number = m_transponders[row];
    return number == 0 ? std::string() : TransponderToString(number);
}

void CDriverIDSlots::ReadBack(bool shared, const std::array<std::string, kDriverRows>& transponders,
                              const std::array<std::string, kDriverRows>& names,
                              const std::function<DWORD(const std::string&)>& lookup) {
    // Taken from the caller here, not from slot 1 as in SetTransponder, so the shared mode
    // survives an empty transponder field, where slot 1 holds no driver bits.
    m_flag = shared ? 1 : 0;
    if (shared) {
        // A shared transponder of 0 means none: every slot stores 0, not the bare driver bits.
        const DWORD number = lookup(carddriver_detail::Upper(transponders[0]));
        // Only the first text field counts in shared mode. The last slot gets the number as looked
        // up, without driver bits.
        m_transponders[kDriverSlots - 1] = number;
        for (int driver = 1; driver <= kDriverRows; ++driver) {
            // Drivers count from 1 and slots from 0: driver 3 goes into slot 2 as the shared
            // number combined with 3 shifted left by kDriverShift. Each driver's slot thus has a
            // distinct number although the transponder is one.
            m_transponders[driver - 1] =
                number == 0 ? 0 : (number | (static_cast<DWORD>(driver) << kDriverShift));
            m_names[driver - 1] = names[static_cast<size_t>(driver - 1)];
        }
        return;
    }
    // Without sharing, each row has a transponder of its own, stored as the lookup returns it.
    for (int row = 0; row < kDriverRows; ++row) {
        m_transponders[row] = lookup(carddriver_detail::Upper(transponders[static_cast<size_t>(row)]));
        m_names[row] = names[static_cast<size_t>(row)];
    }
}

// ---- CCarDriverRules: checks --------------------------------------------------------------------

DWORD CCarDriverRules::ReadTransponder(const std::string& text, const Ask& ask) const {
    // The client's translation table comes first, and only text it does not know is parsed as a
    // number. Empty text without a translation reads as 0 and raises no question. Other text that
    // gives a number below kLowestTransponder is put to `ask`, and a refusal returns kDeclined; an
    // empty `ask` accepts it silently, so kDeclined can only come from a call that passes one.
    QRV_TRY {
        const std::string upper = carddriver_detail::Upper(text);
        DWORD number = 0;
        if (const CBaseTxTranslation* translation = m_client.TxTranslationFind(upper))
            number = translation->GetTransponder();
        else if (!upper.empty())
            number = StringToTransponder(upper);
        if (ask && !upper.empty() && number < kLowestTransponder && !ask(upper))
            return kDeclined;
        return number;
    }
    QRV_CATCH("CCarDriverRules::ReadTransponder()")
}

// Works only on the fields whose generate option is on; a typed registration stays as it is. The
// clock is read on each call, so a repeated Check replaces an earlier generated value in the form.
void CCarDriverRules::GenerateRegistrations(SCarDriverForm& form) const {
    if (form.generateCar)
        form.carRegistration = GenerateRegistration(m_crc, form.number + form.className, m_clock());
    if (form.generateDriver)
        form.driverRegistration = GenerateRegistration(m_crc, form.firstName + form.lastName, m_clock());
}

// A merge row depends on its merge, a run competitor on its run, and other kinds on the event
// named by ownerID, which may be the database. A missing owner counts as gone just like a deleted
// one.
bool CCarDriverRules::IsOwnerGone(const CCarDriverObject& object) const {
    QRV_TRY {
        // Another console's delete marks the record and keeps it in the mirror: a copy sent to it
        // would never show.
        if (object.kind == kMergeEdit) {
            const CMerge* merge = m_client.MergeFind(object.ownerID);
            return merge == nullptr || merge->IsDeleted();
        }
        if (object.IsRunKind()) {
            const CRun* run = m_client.RunFind(object.ownerID);
            if (run == nullptr || run->IsDeleted())
                return true;
            // A run also goes with its group when that is marked deleted. A group the client does
            // not find at all does not block the run: only a found and deleted one does.
            const Cevent* group = m_client.EventFind(run->GetEventID());
            return group != nullptr && group->IsDeleted();
        }
        const Cevent* owner = m_client.EventFind(object.ownerID);
        return owner == nullptr || owner->IsDeleted();
    }
    QRV_CATCH("CCarDriverRules::IsOwnerGone()")
}

// The order matters: the owner is looked at before any question is asked, registrations are
// settled before the transponders, and conflicts are searched last with the numbers just read. No
// record is changed here; only the form is, by generated registrations.
CCarDriverRules::ECheck CCarDriverRules::Check(const CCarDriverObject& object, SCarDriverForm& form,
                                               const Ask& ask) const {
    QRV_TRY {
        if (IsOwnerGone(object))
            return ECheck::kOwnerGone;
        if (object.NeedsRegistrations()) {
            GenerateRegistrations(form);
            // Reached with an empty text when a generate option is off and the operator left that
            // field blank.
            if (form.carRegistration.empty() || form.driverRegistration.empty())
                return ECheck::kEmptyRegistration;
            // Captures the form by reference, so the second call below tests the regenerated
            // registration. Without a database event in the client no registration counts as
            // taken.
            auto inDatabase = [&] {
                return m_client.EventFind(kDatabaseID) != nullptr &&
                       m_client.CompetitorFind(kDatabaseID, form.carRegistration) != nullptr;
            };
            // A generated registration that happens to be taken gets one more try, with a later
            // tick count, before the operator is told. Both tries may fall in one millisecond:
            // the next tick then, which always gives another time part.
            if (inDatabase() && form.generateCar) {
                // Only a generated registration is retried. One typed by the operator goes
                // straight to the second test and is reported if taken.
                const std::string taken = form.carRegistration;
                const std::string text = form.number + form.className;
                const DWORD ticks = m_clock();
                // The text is the one GenerateRegistrations used, so the checksum part repeats and
                // only the time part can differ.
                form.carRegistration = GenerateRegistration(m_crc, text, ticks);
                if (form.carRegistration == taken)
                    form.carRegistration = GenerateRegistration(m_crc, text, ticks + 1);
            }
            if (inDatabase())
                return ECheck::kCarInDatabase;
        }

        // A number the record already holds was accepted when it was stored: only a changed
        // transponder is questioned, so that editing a name asks nothing.
        const CBaseCompetitor* stored = object.ShownRecord();
        auto holds = [stored](DWORD number) {
            // 0 stands for no transponder, so it never matches an empty place in the stored
            // record.
            if (stored == nullptr || number == 0)
                return false;
            for (int index = 0; index < stored->GetTransponderCount(); ++index)
                if (stored->GetTransponder(index, true) == number || stored->GetTransponder(index) == number)
                    return true;
            return false;
        };
        std::array<DWORD, 3> numbers{};
        for (size_t field = 0; field < numbers.size(); ++field) {
            // The first reading passes no `ask` and so cannot be declined; it only finds the
            // number to compare with the record. The second reading may ask, at most once for each
            // field, and a refusal ends the check before later fields are asked about.
            const bool unchanged = holds(ReadTransponder(form.transponders[field], {}));
            numbers[field] = ReadTransponder(form.transponders[field], unchanged ? Ask() : ask);
            if (numbers[field] == kDeclined)
                return ECheck::kDeclined;
        }
        // Whether a registered competitor of the container other than `isSelf` holds one of the
        // numbers.
        auto held = [&numbers](const CBaseCompetitorContainer& container,
                               const std::function<bool(const CBaseCompetitor&)>& isSelf) {
            // Looks up each number through the container's transponder index, where 0xFFFFFFFF
            // means nobody holds it. A holder without a car registration is no conflict: it is an
            // unregistered entry of the sort PrepareShown turns into a completion.
            for (DWORD number : numbers) {
                const DWORD holderID = container.FindOnTx(number);
                if (holderID == 0xFFFFFFFF)
                    continue;
                const CBaseCompetitor* holder = container.CompetitorFind(holderID);
                if (holder != nullptr && !isSelf(*holder) && !holder->GetCarRegistration().empty())
                    return true;
            }
            return false;
        };
        auto isEdited = [&object](const CBaseCompetitor& holder) { return holder.GetID() == object.key; };
        if (object.IsRunKind()) {
            // The run is searched before its group, so a transponder held in both is reported for
            // the run.
            CRun* run = m_client.RunFind(object.ownerID);
            if (run == nullptr)
                return ECheck::kOwnerGone;
            if (held(*run->GetCompetitorContainer(), isEdited))
                return ECheck::kTransponderUsed;
            // The commit writes these transponders into the group too: a run add and a run
            // completion as a new group competitor, a run edit into the group's competitor of the
            // same car registration. A transponder another group competitor holds would then
            // be held twice in the group.
            const bool toGroup = object.kind == kRunEdit ? form.updateToGroup : form.addToGroup;
            Cevent* group = toGroup ? m_client.EventFind(run->GetEventID()) : nullptr;
            // Either the form asks for no copy to the group or the client has no such group; in
            // both cases there is nothing further to compare.
            if (group == nullptr)
                return ECheck::kPass;
            // A run edit overwrites the group competitor with the same car registration, so that
            // one may hold the number already. Adds and completions create a new group competitor,
            // which makes any registered holder a conflict.
            auto isGroupCopy = [&](const CBaseCompetitor& holder) {
                return object.kind == kRunEdit && holder.GetCarRegistration() == form.carRegistration;
            };
            return held(*group->GetCompetitorContainer(), isGroupCopy) ? ECheck::kTransponderUsedInGroup
                                                                       : ECheck::kPass;
        }
        if ((object.kind == kEventEdit || object.kind == kEventAdd) && object.ownerID != kDatabaseID) {
            // Only group competitors reach this search. Database entries and merge rows pass
            // without their transponders being compared with those of other records.
            Cevent* group = m_client.EventFind(object.ownerID);
            if (group == nullptr)
                return ECheck::kOwnerGone;
            if (held(*group->GetCompetitorContainer(), isEdited))
                return ECheck::kTransponderUsed;
        }
        return ECheck::kPass;
    }
    QRV_CATCH("CCarDriverRules::Check()")
}

// Returns the text first and the title second. Results without a case, such as kPass and
// kDeclined, give two empty strings; after kDeclined the operator has already answered a question.
std::pair<std::string, std::string> CCarDriverRules::Message(ECheck check, const CCarDriverObject& object) {
    switch (check) {
        case ECheck::kEmptyRegistration:
            return {CProgramContext::Translate("lgMsgGeneral_Please_Fill_in_Registration"),
                    CProgramContext::Translate("lgTitle_Please_Check_Registration")};
        case ECheck::kCarInDatabase:
            return {CProgramContext::Translate("lgMsgGeneral_Car_Already_in_Database"),
                    CProgramContext::Translate("lgTitle_Please_Check_Registration")};
        case ECheck::kTransponderUsed:
            // The sentence is completed by the place of the conflict, which for this result is the
            // object's own owner.
            return {CProgramContext::Translate("lgMsgError_Transponder") +
                        CProgramContext::Translate(object.IsRunKind() ? "lgLabel_Run" : "lgLabel_Event"),
                    CProgramContext::Translate("lgTitle_Transponder_Warning")};
        case ECheck::kTransponderUsedInGroup:
            // Always names the event, although the object is of a run kind: here the conflict lies
            // in the group and not in the run.
            return {CProgramContext::Translate("lgMsgError_Transponder") +
                        CProgramContext::Translate("lgLabel_Event"),
                    CProgramContext::Translate("lgTitle_Transponder_Warning")};
        case ECheck::kOwnerGone:
            return {
                CProgramContext::Translate(object.kind == kMergeEdit ? "lgMsgGeneral_Competitor_Merge_Removed"
                                           : object.IsRunKind()      ? "lgMsgGeneral_Competitor_Run_Removed"
                                                                : "lgMsgGeneral_Competitor_Group_Removed"),
                CProgramContext::Translate("lgTitle_Competitor_Not_Stored")};
        default:
            return {};
    }
}

// ---- CCarDriverRules: commit --------------------------------------------------------------------

bool CCarDriverRules::IsEligibleRun(const CRun& run, DWORD groupID) {
    // Copies reach a run that has no data yet or is still running. A run with data that is no
    // longer running is left out, so a later correction in the group does not alter it.
    return run.GetEventID() == groupID &&
           ((run.GetFlags() & kRunFlagHasData) == 0 || (run.GetFlags() & kRunFlagRunning) != 0);
}

// Clears both pointers before the lookup so that none from an earlier round remains. Adds return
// null. A merge edit returns null as well and leaves its result in shownRow, so ShownRecord is the
// way to get the record for either sort. A run competitor without a car registration changes the
// object's kind to kRunCompletion, and the commit then adds to the group instead of updating it.
CBaseCompetitor* CCarDriverRules::PrepareShown(CCarDriverObject& object) const {
    QRV_TRY {
        object.shown = nullptr;
        object.shownRow = nullptr;
        if (object.kind == kMergeEdit) {
            if (CMerge* merge = m_client.MergeFind(object.ownerID))
                object.shownRow = merge->MergeRowFind(object.key);
            return nullptr;
        }
        if (object.kind != kEventEdit && object.kind != kRunEdit && object.kind != kRunCompletion)
            return nullptr;
        object.shown = m_client.CompetitorFind(object.ownerID, object.key);
        if (object.shown != nullptr && object.kind == kRunEdit && object.shown->GetCarRegistration().empty())
            object.kind = kRunCompletion;
        return object.shown;
    }
    QRV_CATCH("CCarDriverRules::PrepareShown()")
}

// Fetches the editable counterpart for the object's kind. Both pointers stay null when the client
// supplies none, and Commit then stops without writing.
void CCarDriverRules::PrepareModify(CCarDriverObject& object) {
    object.modify = nullptr;
    object.modifyRow = nullptr;
    if (object.kind == kMergeEdit)
        object.modifyRow = m_client.MergeRowGetModify(object.ownerID, object.key);
    else if (object.kind == kEventEdit || object.kind == kRunEdit || object.kind == kRunCompletion) {
        object.modify = m_client.CompetitorGetModify(object.ownerID, object.key);
        // Completing an unregistered competitor also makes it visible. The test uses the shown
        // record, so PrepareShown must have run for this object. Only the hidden bit is cleared;
        // the other flags keep their values.
        if (object.modify != nullptr && object.shown != nullptr && object.shown->GetCarRegistration().empty())
            object.modify->SetFlags(static_cast<BYTE>(object.modify->GetFlags() & ~kCompetitorHidden));
    } else if (object.IsAdd()) {
        object.modify = m_client.CompetitorGetNew(object.ownerID);
    }
}

// The transponder list has to be emptied before the numbers are set, or the new ones would be
// wiped out again or mixed with old ones.
void CCarDriverRules::WriteForm(CModifyCompetitor& target, const SCarDriverForm& form) const {
    target.SetNumber(form.number);
    target.SetClass(form.className);
    target.SetCarRegistration(form.carRegistration);
    // The transponder list is rebuilt whole; the drivers of the old numbers go with it.
    CModifyCompetitor empty;
    empty.CopyFrom(target, false);
    target.CopyFrom(empty, true);
    if (form.driverIDMode) {
        for (int slot = 0; slot < kDriverSlots; ++slot) {
            // Empty slots are left out rather than stored as 0.
            const DWORD number = form.driverTransponders[static_cast<size_t>(slot)];
            if (number == 0)
                continue;
            target.SetTransponder(slot, number);
            // Driver names are filed under the transponder number and not under the slot. With a
            // shared transponder, the driver bits that ReadBack adds keep these numbers apart.
            target.SetDriverName(number, form.driverNames[static_cast<size_t>(slot)]);
        }
    } else {
        // Each number keeps its field's index and zeros are skipped, so fields reading 0, 5, 0 set
        // only index 1.
        const std::array<DWORD, 3> numbers = FormTransponders(form);
        for (size_t field = 0; field < numbers.size(); ++field)
            if (numbers[field] != 0)
                target.SetTransponder(static_cast<int>(field), numbers[field]);
    }
    target.SetFirstName(form.firstName);
    target.SetLastName(form.lastName);
    for (size_t index = 0; index < form.additional.size(); ++index)
        target.SetAddData(static_cast<int>(index), form.additional[index]);
    target.SetDriverRegistration(form.driverRegistration);
}

// Reads without asking: low numbers are questioned in Check, and this way kDeclined can never be
// stored as a transponder. Removing repeats here gives competitors and merge rows the same result
// for the same form.
std::array<DWORD, 3> CCarDriverRules::FormTransponders(const SCarDriverForm& form) const {
    std::array<DWORD, 3> numbers{};
    for (size_t field = 0; field < numbers.size(); ++field)
        numbers[field] = ReadTransponder(form.transponders[field], {});
    DedupeTransponders(numbers[0], numbers[1], numbers[2]);
    return numbers;
}

void CCarDriverRules::WriteForm(CModifyMergeRow& target, const SCarDriverForm& form) const {
    // The row's competitor is its totals cell; the source cells keep what each source said.
    CModifyMergeCell& cell = target.GetModifyTotalsCell();
    cell.SetNumber(form.number);
    cell.SetClass(form.className);
    cell.SetCarRegistration(form.carRegistration);
    // Driver-identification slots are a competitor's; a merge row keeps its transponders then.
    if (!form.driverIDMode) {
        // Comes before the new numbers are set, because it replaces the whole cell. The number,
        // class and registration written above survive, as they are among the fields it copies.
        carddriver_detail::EmptyTransponders(cell);
        const std::array<DWORD, 3> numbers = FormTransponders(form);
        for (size_t field = 0; field < numbers.size(); ++field)
            cell.SetTransponder(static_cast<int>(field), numbers[field]);
    }
    cell.SetFirstName(form.firstName);
    cell.SetLastName(form.lastName);
    for (size_t index = 0; index < form.additional.size(); ++index)
        cell.SetAddData(static_cast<int>(index), form.additional[index]);
    cell.SetDriverRegistration(form.driverRegistration);
}

// An add remembers the class just entered, so one that FinishCurrent keeps in the queue still has
// it for the next competitor. Without an editable record nothing is written and no synchronization
// takes place. Otherwise Synchronize runs once, after the record and all its copies have been
// filled in.
void CCarDriverRules::Commit(CCarDriverObject& object, const SCarDriverForm& form) {
    QRV_TRY {
        if (object.IsAdd())
            object.className = form.className;
        PrepareModify(object);
        if (object.kind == kMergeEdit) {
            // A merged result's row is corrected by itself: no copies go anywhere.
            if (object.modifyRow == nullptr)
                return;
            WriteForm(*object.modifyRow, form);
            m_client.Synchronize();
            return;
        }
        if (object.modify == nullptr)
            return;
        WriteForm(*object.modify, form);
        CommitAllChanges(object, form);
        m_client.Synchronize();
    }
    QRV_CATCH("CCarDriverRules::Commit()")
}

void CCarDriverRules::CommitAllChanges(const CCarDriverObject& object, const SCarDriverForm& form) {
    // Copies are taken from a snapshot: later editable copies may move the client's storage.
    CModifyCompetitor combined = *object.modify;
    // The database is an owner like a group but has no runs, so copies to runs are made only for a
    // real group.
    const bool group = object.ownerID != kDatabaseID;
    switch (object.kind) {
        case kEventAdd:
            // A competitor added directly to the database is already where it belongs and gets no
            // further copies.
            if (!group)
                break;
            if (form.addToDatabase)
                AddToDatabase(combined);
            if (form.addToRun)
                AddToRuns(combined, object.ownerID, 0xFFFFFFFF);
            break;
        case kEventEdit:
            if (form.updateToDatabase)
                UpdateToDatabase(combined);
            if (form.updateToRun && group)
                UpdateToRuns(combined, object.ownerID, 0xFFFFFFFF);
            break;
        // A completion is treated as an add: the competitor was unregistered until now, so the
        // group gets a new entry.
        case kRunAdd:
        case kRunCompletion:
            if (form.addToDatabase)
                AddToDatabase(combined);
            if (form.addToGroup)
                if (Cevent* owner = GroupOfRun(object.ownerID))
                    AddToEvent(combined, *owner);
            break;
        case kRunEdit:
            if (form.updateToDatabase)
                UpdateToDatabase(combined);
            // The run's own ID goes along so that the edited run, already written through
            // object.modify, is not written a second time.
            if (form.updateToGroup)
                if (Cevent* owner = GroupOfRun(object.ownerID))
                    UpdateToEvent(combined, *owner, object.ownerID);
            break;
        default:
            break;
    }
}

// Null when either the run or its group is not found; the callers then leave out the group copy
// and still finish the rest of the commit.
Cevent* CCarDriverRules::GroupOfRun(DWORD runID) const {
    CRun* run = m_client.RunFind(runID);
    return run == nullptr ? nullptr : m_client.EventFind(run->GetEventID());
}

// Creates a new entry without looking for an existing one with the same registration;
// UpdateToDatabase does that search first.
void CCarDriverRules::AddToDatabase(const CBaseCompetitor& combined) {
    if (CModifyCompetitor* copy = m_client.CompetitorGetNew(kDatabaseID))
        copy->CopyFrom(combined, true);
}

// Searches by the registration now in the form. If the edit changed it to one the database does
// not have, a new entry is added and the one under the old registration stays.
void CCarDriverRules::UpdateToDatabase(const CBaseCompetitor& combined) {
    CBaseCompetitor* found = m_client.CompetitorFind(kDatabaseID, combined.GetCarRegistration());
    if (found == nullptr) {
        AddToDatabase(combined);
        return;
    }
    if (CModifyCompetitor* copy = m_client.CompetitorGetModify(kDatabaseID, found->GetID()))
        copy->CopyFrom(combined, true);
}

void CCarDriverRules::AddToEvent(const CBaseCompetitor& combined, Cevent& group) {
    // A group competitor holding the new first transponder keeps it: queuing an unchanged copy
    // of it would only send it back as it is.
    if (CModifyCompetitor* copy = m_client.CompetitorGetNew(group.GetID()))
        copy->CopyFrom(combined, true);
}

// Updates the group's competitor of the same car registration and then the group's other eligible
// runs. If the group has no such competitor, it is added to the group and the runs are not
// touched.
void CCarDriverRules::UpdateToEvent(const CBaseCompetitor& combined, Cevent& group, DWORD runID) {
    CBaseCompetitor* found = m_client.CompetitorFind(group.GetID(), combined.GetCarRegistration());
    if (found == nullptr) {
        AddToEvent(combined, group);
        return;
    }
    if (CModifyCompetitor* copy = m_client.CompetitorGetModify(group.GetID(), found->GetID()))
        copy->CopyFrom(combined, true);
    if (m_client.RunFind(runID) != nullptr)
        UpdateToRuns(combined, group.GetID(), runID);
}

void CCarDriverRules::AddToRuns(const CBaseCompetitor& combined, DWORD groupID, DWORD skipRunID) {
    // The IDs are gathered before anything is created, because the walk keeps its position inside
    // the client and new editable records may move its storage. A skipRunID of 0xFFFFFFFF, as
    // passed for changes made in the group itself, leaves no run out.
    std::vector<DWORD> runs;
    for (CRun* run = m_client.RunGetHead(); run != nullptr; run = m_client.RunGetNext())
        if (run->GetID() != skipRunID && IsEligibleRun(*run, groupID))
            runs.push_back(run->GetID());
    for (DWORD runID : runs)
        if (CModifyCompetitor* copy = m_client.CompetitorGetNew(runID))
            copy->CopyFrom(combined, true);
}

void CCarDriverRules::UpdateToRuns(const CBaseCompetitor& combined, DWORD groupID, DWORD skipRunID) {
    std::vector<DWORD> runs;
    for (CRun* run = m_client.RunGetHead(); run != nullptr; run = m_client.RunGetNext())
        if (run->GetID() != skipRunID && IsEligibleRun(*run, groupID))
            runs.push_back(run->GetID());
    // A run without the competitor is passed over; the walk goes on with the group's other runs.
    for (DWORD runID : runs) {
        // Each run has its own entry for the car, so the ID is looked up anew by registration in
        // every run. The pointer serves only to fetch that ID before the editable copy is
        // requested.
        CBaseCompetitor* found = m_client.CompetitorFind(runID, combined.GetCarRegistration());
        if (found == nullptr)
            continue;
        if (CModifyCompetitor* copy = m_client.CompetitorGetModify(runID, found->GetID()))
            copy->CopyFrom(combined, true);
    }
}
