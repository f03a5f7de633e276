/*
 * Works out what the competitor lists display and offer, from competitor data, selection state and
 * key presses handed in by the caller. The functions keep no state and carry out no command: menus
 * and keys yield command numbers for the caller to act on. Besides the arguments, results depend
 * on the translations of CProgramContext and, for cell colours, on the client's transponder
 * lookup. The kind of an id is read from its top bits, which decides both run colouring and the
 * wording of the database menu.
 */
#include "console/lists/CompetitorListRules.h"

#include <QtCore/qnamespace.h>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/lists/ListPictures.h"
#include "datamodel/BaseCompetitor.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace CompetitorListRules {

namespace {

// The limit counts bytes of the finished text, so whatever was appended last is lost first: in a
// tool tip the class goes before the name.
std::string Cut(std::string text) {
    if (text.size() > kTextLimit)
        text.resize(kTextLimit);
    return text;
}

// `isDefault` is set for the edit entry alone, in both menus.
CTreeMenuEntry Item(const std::string& text, DWORD command, int picture, bool grayed,
                    bool isDefault = false) {
    return CTreeMenuEntry{text, command, picture, grayed, isDefault};
}

std::string Translate(const char* key) {
    return CProgramContext::Translate(key);
}

}  // namespace

// The two top bits must be exactly 01: 0x40000005 is a run, 0x80000005 and 0x00000005 are not.
// QRV_NO_ID is excluded by name, so the test doesn't depend on its bits.
bool IsRunID(DWORD id) {
    return id != QRV_NO_ID && (id & 0xC0000000) == 0x40000000;
}

// Bit 31 alone decides and bit 30 is ignored, so no id can be both run and group; one with both
// bits clear is neither.
bool IsGroupID(DWORD id) {
    return id != QRV_NO_ID && (id & 0x80000000) != 0;
}

// With the flag set, a competitor without a car registration is labelled by its first transponder
// between dashes; otherwise number and name are used.
std::string IconText(const CBaseCompetitor& competitor, bool showUnregisteredTransponder) {
    if (showUnregisteredTransponder && competitor.GetCarRegistration().empty())
        return Cut("-- " + TransponderToString(competitor.GetTransponder(0)) + " --");
    return Cut(competitor.GetNumber() + " " + competitor.GetCombinedName(0));
}

std::string ToolTip(const CBaseCompetitor& competitor) {
    return Cut(competitor.GetNumber() + " " + competitor.GetCombinedName(0) + "\r\n" + competitor.GetClass());
}

// Later rules override earlier ones. The relation colour of a translated transponder applies in
// groups and runs alike; the rest applies to runs only, where red for a missing registration
// replaces it. Where no rule matches, the caller's colours stay untouched.
void GroupRunCellColours(CRMComm& client, DWORD shownId, const CBaseCompetitor& competitor,
                         bool transponderColumn, COLORREF& background, COLORREF& text) {
    QRV_TRY {
        if (transponderColumn && competitor.GetTransponder(0) != 0 &&
            client.TxTranslationFind(competitor.GetTransponder(0)) != nullptr)
            text = kRelationColour;
        if (!IsRunID(shownId))
            return;
        if (competitor.GetCarRegistration().empty())
            text = kRed;
        if ((competitor.GetFlags() & 0x01) != 0) {
            // Bit 0 of the flags is tested last because it also changes the background; the text
            // is red whether or not a registration exists.
            text = kRed;
            background = kGrey;
        }
    }
    QRV_CATCH("GroupRunCellColours()")
}

// The row count is tested first, so `number` and `name` may be null for a multiple selection. For
// a single row, either one missing gives an empty label.
std::string DragLabel(int selectedRows, const std::string* number, const std::string* name,
                      const std::string& multiple) {
    if (selectedRows > 1)
        return multiple;
    if (number == nullptr || name == nullptr)
        return {};
    return CheckForAmpersand(*number + "  " + *name);
}

// A single selected row whose competitor can't be found falls back to the same general word as an
// empty selection.
std::string MenuSubject(int selectedRows, const CBaseCompetitor* single) {
    if (selectedRows > 1)
        return Translate("lgLabel_Competitors");
    if (selectedRows == 1 && single != nullptr)
        return CheckForAmpersand(single->GetCombinedName(0));
    return Translate("lgLabel_Competitor");
}

// Adding needs only a shown group or run, while editing, removing and resetting also need a
// selection. Entries that don't apply are greyed rather than left out, so positions stay fixed.
std::vector<CTreeMenuEntry> GroupRunMenu(const std::string& subject, bool shown, bool selected,
                                         bool hasView) {
    QRV_TRY {
        using namespace CompetitorCommand;
        const bool rows = shown && selected;
        return {
            Item(CProgramContext::Translate("lgMenu_Add_Competitor", subject), kAdd, ListPicture::kMenuAdd,
                 !shown),
            Item(CProgramContext::Translate("lgMenu_Edit_Competitor", subject), kEdit,
                 ListPicture::kMenuModify, !rows, true),
            Item(CProgramContext::Translate("lgMenu_Remove_Competitor", subject), kDelete,
                 ListPicture::kMenuDelete, !rows),
            CTreeMenuEntry{},
            Item(Translate("lgMenu_Reset_Transponders"), kResetTransponders, -1, !rows),
            CTreeMenuEntry{},
            Item(Translate("lgMenu_Select_All"), kSelectAll, -1, false),
            CTreeMenuEntry{},
            Item(Translate("lgMenu_Change_Column_Settings"), kColumns, -1, !hasView),
        };
    }
    QRV_CATCH("GroupRunMenu()")
}

// Unlike the group and run menu, this one changes length: the copy entry appears only with both a
// selection and a target. Adding is never greyed, as it needs neither.
std::vector<CTreeMenuEntry> DatabaseMenu(const std::string& subject, bool selected, DWORD target) {
    QRV_TRY {
        using namespace CompetitorCommand;
        std::vector<CTreeMenuEntry> menu;
        if (selected && target != QRV_NO_ID) {
            // A run has bit 31 clear.
            menu.push_back(Item(Translate((target & 0x80000000) == 0 ? "lgMenu_Add_Competitor_To_Run"
                                                                     : "lgMenu_Add_Competitor_To_Group"),
                                kAddToTarget, -1, false));
            // Pushed together with the copy entry, so the menu doesn't begin with an empty entry
            // when there is no target.
            menu.push_back(CTreeMenuEntry{});
        }
        menu.push_back(Item(CProgramContext::Translate("lgMenu_Add_Competitor", subject), kAdd,
                            ListPicture::kMenuAdd, false));
        menu.push_back(Item(CProgramContext::Translate("lgMenu_Edit_Competitor", subject), kEdit,
                            ListPicture::kMenuModify, !selected, true));
        menu.push_back(Item(CProgramContext::Translate("lgMenu_Delete_Competitor", subject), kDelete,
                            ListPicture::kMenuDelete, !selected));
        menu.push_back(CTreeMenuEntry{});
        menu.push_back(Item(Translate("lgMenu_Reset_Transponders"), kResetTransponders, -1, !selected));
        menu.push_back(CTreeMenuEntry{});
        menu.push_back(Item(Translate("lgMenu_Select_All"), kSelectAll, -1, false));
        menu.push_back(CTreeMenuEntry{});
        menu.push_back(Item(Translate("lgMenu_Change_Column_Settings"), kDatabaseColumns, -1, false));
        return menu;
    }
    QRV_CATCH("DatabaseMenu()")
}

// Ids are written as signed 32-bit numbers, so those with bit 31 set come out negative: 5 and
// 0x80000001 give "5,-2147483647". An empty list gives an empty text.
std::string JoinIds(const std::vector<DWORD>& ids) {
    std::string text;
    for (DWORD id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(static_cast<std::int32_t>(id));
    return text;
}

// A selection wins over what is shown. With 50 competitors in the database, 3 selected rows give
// those 3 ids; no selection and 12 rows shown give the 12; all 50 shown give an empty filter.
std::string DatabasePrintFilter(const std::vector<DWORD>& selected, const std::vector<DWORD>& shown,
                                int databaseCount) {
    if (!selected.empty())
        return JoinIds(selected);
    if (static_cast<int>(shown.size()) != databaseCount)
        return JoinIds(shown);
    return {};
}

// Modifiers are compared as a whole, not bit by bit, so Ctrl+A selects all but Ctrl+Shift+A gives
// 0, the result for no command.
DWORD AcceleratorCommand(int key, unsigned modifiers) {
    using namespace CompetitorCommand;
    const bool none = modifiers == static_cast<unsigned>(Qt::NoModifier);
    const bool control = modifiers == static_cast<unsigned>(Qt::ControlModifier);
    const bool shift = modifiers == static_cast<unsigned>(Qt::ShiftModifier);
    switch (key) {
        case Qt::Key_A:
            return control ? kAccelSelectAll : 0;
        case Qt::Key_Delete:
            return none || control ? kAccelDelete : 0;
        // Insert has two meanings: alone or with Ctrl it adds, with Shift it edits like Return.
        case Qt::Key_Insert:
            return none || control ? kAccelAdd : (shift ? kAccelEdit : 0);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return none ? kAccelEdit : 0;
        default:
            return 0;
    }
}

}  // namespace CompetitorListRules
