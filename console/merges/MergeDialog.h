// CMergeDialog: the merge wizard's frame around one merge definition that its pages share: the
// full wizard (general, item, requirement and finish pages) for a new or a stored merge, or the
// quick wizard (one page that creates the merge) for a new merge. RegisterMergeDialogs puts it
// into the dialog factory as "CMergeDialog", which the console's launcher opens with the values
// "EasyMerge", "MergeID" and "EventID" and whose reply carries "StartNewMergeWizard".
//
// Ownership: the frame owns its pages and the definition; the client and the look are lent.
// Threads: the user-interface thread.
#pragma once

#include "console/merges/model/MergeInfo.h"
#include "console/shell/WizardFrames.h"

class CDialogFactory;

class CMergeDialog : public CTableWizardDialog {
    Q_OBJECT

public:
    explicit CMergeDialog(bool easyMerge);
    ~CMergeDialog() override;

    void SetEventID(DWORD eventId) { m_eventId = eventId; }
    void SetMergeID(DWORD mergeId) { m_mergeId = mergeId; }
    bool IsEasyMerge() const { return m_easyMerge; }
    CMergeInfo& GetInfo() { return m_info; }

protected:
    // Loads the definition before the pages are made around it.
    void InitializePages() override;

private:
    CWizardPageCallback* MakePage(const CWizardPageInfo& page, CWizardDialog* frame);

    bool m_easyMerge;
    DWORD m_eventId = QRV_NO_ID;
    DWORD m_mergeId = QRV_NO_ID;
    CMergeInfo m_info;
};

void RegisterMergeDialogs(CDialogFactory& factory);
// The merge wizard's frame: its full form, or the quick one of a single page.
const CWizardFrameInfo& MergeWizardFrame(bool easyMerge);
