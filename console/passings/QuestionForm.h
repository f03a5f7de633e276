// CQuestionPromptDialog: what the passing view's yes-or-no prompts (the minimum-lap-time and
// record prompts) share. Each follows the run being timed by itself, queues lap rows of it by id
// (a row the lap view removes or clears is forgotten) and asks about the first: a fixed-size
// form with the white header band holding the question picture and the question in bold, the
// details below it, Yes (the default, Enter) and No. No drops the first row, Escape and the
// close box every row. It shows without taking the focus from the window the operator works in.
//
// Ownership: the passing view owns the prompt; the client and the look are lent.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QRect>

#include "console/passings/ActiveRunFollower.h"
#include "console/passings/PromptQueue.h"
#include "console/timing/PassingView.h"
#include "controls/QRVDialog.h"

class CQRVStatic;
class QPushButton;

// Places in dialog units.
struct SQuestionPlaces {
    int width = 0;
    int height = 0;
    // The band's width and its rule's.
    int bandWidth = 0;
    int ruleWidth = 0;
    int pictureId = 0;
    QRect picture;
    int questionId = 0;
    QRect question;
    int detailsId = 0;
    QRect details;
    int yesId = 0;
    QRect yes;
    int noId = 0;
    QRect no;
};

class CQuestionPromptDialog : public CQRVDialog, public CPassingTool, protected CActiveRunListener {
    Q_OBJECT

public:
    static constexpr DWORD kPicture = 10747;

    CQuestionPromptDialog(DWORD templateId, QWidget* parent, const SQuestionPlaces& places);
    // A derived prompt lets its run go in its own destructor, while its handlers still exist.
    ~CQuestionPromptDialog() override;

    // ---- CPassingTool ----
    void Initialize(CQRVInterface* look, CRMComm* client) override;

    virtual void OnYesButton() = 0;
    void OnNoButton();
    void OnCancel();

    const CPromptQueue& GetQueue() const { return m_queue; }
    const CActiveRunFollower& GetFollower() const { return m_follower; }
    CQRVStatic* GetQuestion() const { return m_question; }
    CQRVStatic* GetDetails() const { return m_details; }
    QPushButton* GetYesButton() const { return m_yes; }
    QPushButton* GetNoButton() const { return m_no; }

protected:
    void reject() override { OnCancel(); }
    // Enter is Yes through the default button; the dialog's own OK does nothing.
    void accept() override {}

    // ---- CActiveRunListener: rows that go are forgotten ----
    void OnLapRowRemoved(CRMLapView* lapView, CRMLapViewRow* row) override;
    void OnLapRowsCleared() override;

    // The first queued row, null when none or gone.
    const CRMLapViewRow* Current() const;
    // Asks about the first row, or hides.
    virtual void UpdateDialog() = 0;

    CRMComm* m_client = nullptr;
    CActiveRunFollower m_follower;
    CPromptQueue m_queue;
    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_question = nullptr;
    CQRVStatic* m_details = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_no = nullptr;
};
