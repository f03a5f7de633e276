/*
 * Turns one row of the run information view into the bar's strings in three steps: column numbers
 * are found by header name, cells are read through them into plain values, and the values together
 * with the run's flags become texts. Nothing is kept between calls. The caller holds the column
 * numbers, so they have to be looked up again when the view's columns change.
 */
#include "console/timing/RunInfoTexts.h"

#include "client/RMView.h"
#include "common/ProgramContext.h"
#include "datamodel/RunFlags.h"
#include "kernel/Format.h"

SRunInfoColumns SRunInfoColumns::Find(const CRMView* view) {
    SRunInfoColumns columns;
    if (view == nullptr)
        return columns;
    columns.best = view->ColumnFind("lgHeader_Best_Laptime");
    columns.bestBy = view->ColumnFind("lgHeader_BestLapBy");
    columns.elapsed = view->ColumnFind("lgHeader_ElapsedTime");
    columns.lapsToGo = view->ColumnFind("lgHeader_LapsToGo");
    columns.timeToGo = view->ColumnFind("lgHeader_TimeToGo");
    return columns;
}

std::string CRunInfoTexts::NoTime() {
    return TimeToString(QRVTIME_NONE, true, 3);
}

bool CRunInfoTexts::Read(const CRMView& view, const SRunInfoColumns& columns, SRunInfoValues& values) {
    const CRMViewRow* row = nullptr;
    for (const CRMViewRow* shown : view.GetRows())
        if (shown->GetRowID() != CRMViewRow::kOwnRow) {
            row = shown;
            break;
        }
    if (row == nullptr)
        return false;
    // Column -1 gives null without asking the row, so a column the view lacks leaves the default
    // value in place.
    auto cell = [row](int column) { return column >= 0 ? row->GetCell(column) : nullptr; };
    // Reset only once a row is found: on false the caller's old values stay, and on true nothing
    // from an earlier read survives.
    values = SRunInfoValues();
    if (const CRMCell* c = cell(columns.best))
        values.best = c->GetTime();
    if (const CRMCell* c = cell(columns.bestBy))
        values.bestBy = c->GetText();
    if (const CRMCell* c = cell(columns.elapsed))
        values.elapsed = c->GetTime();
    if (const CRMCell* c = cell(columns.timeToGo))
        values.timeToGo = c->GetTime();
    if (const CRMCell* c = cell(columns.lapsToGo))
        values.lapsToGo = c->GetInteger();
    return true;
}

SRunInfoTexts CRunInfoTexts::Make(const SRunInfoValues& values, WORD runFlags) {
    SRunInfoTexts texts;
    if (values.best != QRVTIME_NONE)
        texts.best = CProgramContext::Translate("lgLabel_Best") + ": " + TimeToString(values.best, true, 3) +
                     " " + CProgramContext::Translate("lgLabel_by") + " " + values.bestBy;
    // A time that is present wins over the flags. Without one, a running run shows zero and any
    // other run leaves the display empty.
    if (values.elapsed != QRVTIME_NONE)
        texts.display = TimeToString(values.elapsed, false, 0);
    else if ((runFlags & kRunFlagRunning) != 0)
        texts.display = TimeToString(0, false, 0);
    // Time goes before laps: a time of 0 or none falls through to the laps, where 3 gives a text
    // and 0 or -1 leaves the line empty.
    if (values.timeToGo != 0 && values.timeToGo != QRVTIME_NONE)
        texts.toGo =
            CProgramContext::Translate("lgHeader_TimeToGo") + ": " + TimeToString(values.timeToGo, true, 0);
    else if (values.lapsToGo != 0 && values.lapsToGo != -1)
        texts.toGo = CProgramContext::Translate("lgHeader_LapsToGo") + ": " + std::to_string(values.lapsToGo);
    if ((runFlags & kRunFlagStaggeredStart) != 0)
        texts.notice = CProgramContext::Translate("lgCombo_StaggeredStart");
    return texts;
}

std::string CRunInfoTexts::GroupCaption(const std::string& groupTitle) {
    return groupTitle.find('(') != std::string::npos ? groupTitle : std::string();
}
