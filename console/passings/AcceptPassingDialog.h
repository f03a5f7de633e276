// CAcceptPassingDialog: the minimum-lap-time prompt. Every passing of the run being timed that
// arrives invalid (a lap shorter than the run's minimum lap time) of a competitor whose results
// show is queued and asked about, one after the other: the lap time, how much it falls short, and
// whether to delete it. Yes deletes the passing, No keeps it; Escape drops every question. A
// queued passing made valid meanwhile (by another console or the passing list) is not asked.
//
// Ownership: the passing view owns the dialog; the client and the look are lent.
// Threads: the user-interface thread only.
#pragma once

#include "console/passings/QuestionForm.h"

class CAcceptPassingDialog : public CQuestionPromptDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10773;

    explicit CAcceptPassingDialog(QWidget* parent = nullptr);
    // Lets the run go while the prompt is whole.
    ~CAcceptPassingDialog() override;

    void OnYesButton() override;

private:
    // ---- CActiveRunListener ----
    void OnRunConnected(CRun* run, CRMLapView* lapView) override;
    void OnRunDisconnected() override;
    void OnLapRowAdded(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnLapRowsModified(CRMLapView* lapView, const std::vector<CRMLapViewRow*>& rows) override;

    void UpdateDialog() override;
};
