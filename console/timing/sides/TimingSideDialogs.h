// InstallTimingSideDialogs: puts the timing page's side windows into a page before it is
// initialised; the area registers it as a set-up of the timing page (page 1). When the page makes its timing
// panel, the decoder status bar goes into the panel's decoder holder and the restore passings, automatic
// print-out and scoreboard feed dialogs are made hidden with the page as parent, initialised with the page's
// clients and look, and handed to the page's slots. They ask the operator through the page's prompter.
//
// The print-outs go to `printer` (lent; it outlives the page); none: to the page's print preview,
// which prints them on the chosen printer.
//
// Threads: the user-interface thread.
#pragma once

class COperatorPage;
class CPrintOutPrinter;

void InstallTimingSideDialogs(COperatorPage& page, CPrintOutPrinter* printer = nullptr);
