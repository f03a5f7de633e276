// The standard colour and font dialogs as the layout objects and their dialogs use them: a
// colour starting at the given one, and a font of scalable faces whose height comes back as a
// negative character height (points or pixels, as the dialog gave it), width 0.
//
// Threads: the user-interface thread.
#pragma once

#include "console/print/text/LogFont.h"
#include "controls/QRVColor.h"

class QWidget;

// False when the operator cancelled; the value is then left alone.
bool ChooseStandardColour(COLORREF& colour, QWidget* parent = nullptr);
bool ChooseStandardFont(SLogFont& font, QWidget* parent = nullptr);
