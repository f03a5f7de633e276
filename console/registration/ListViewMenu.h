// The view menu of the registration windows' competitor lists (the group and run dialog, the
// competitor database): the icon view or the list, the one shown checked, opened at the mouse.
// Threads: the GUI thread.
#pragma once

#include <functional>

#include "platform/Types.h"

class CCompetitorListCtrl;

// Asks which view `list` shows and switches it; a menu closed without a choice changes nothing.
// `choose`, when set, stands in for the menu (tests): it is told whether the icon view is on and
// answers kIconView, kListView (console/registration/GroupRunSelection.h) or anything else for none.
void SwitchCompetitorView(CCompetitorListCtrl& list, const std::function<DWORD(bool iconView)>& choose);
