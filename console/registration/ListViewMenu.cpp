/*
 * Opens a two-entry view menu at the mouse pointer, or asks the caller's chooser instead, and
 * compares the answer with the two view commands, so that both ways switch the list through the
 * same code.
 */
#include "console/registration/ListViewMenu.h"

#include <QtGui/QCursor>

#include "console/lists/CompetitorListCtrl.h"
#include "console/registration/GroupRunSelection.h"
#include "controls/DialogForm.h"
#include "controls/QRVMenu.h"
#include "kernel/QRVException.h"

namespace {

using dialogform::Tr;
using GroupRunSelection::kIconView;
using GroupRunSelection::kListView;

// The two check marks are opposites, so exactly one entry is marked: with `icons` true the icon
// entry gets MF_CHECKED and the list entry gets 0.
DWORD AskView(bool icons) {
    CQRVMenu popup;
    popup.CreatePopupMenu();
    popup.AppendItem(Tr("lgMenu_Icon_View"), MF_STRING | (icons ? MF_CHECKED : 0), kIconView);
    popup.AppendItem(Tr("lgMenu_List_View"), MF_STRING | (icons ? 0 : MF_CHECKED), kListView);
    return popup.TrackPopupMenu(QCursor::pos());
}

}  // namespace

void SwitchCompetitorView(CCompetitorListCtrl& list, const std::function<DWORD(bool iconView)>& choose) {
    QRV_TRY {
        const bool icons = list.IsIconView();
        const DWORD command = choose ? choose(icons) : AskView(icons);
        if (command == kIconView)
            list.SetIconView(true);
        else if (command == kListView)
            list.SetIconView(false);
    }
    QRV_CATCH("SwitchCompetitorView()")
}
