// CFlagDialog: the small modal dialog in which the operator moves a flag row of the run to
// another time (a green or finish flag given a little late). It shows the flag's picture in its
// header band and the row's time of day in a time entry (hours, minutes, seconds, three
// decimals); the date part of the time is kept and only the time of day is edited. OK sends the
// changed row (CFlagTime::Commit) only when the time changed; Cancel sends nothing. The row comes
// back changed with the server's broadcast.
//
// CFlagTime holds what the dialog decides, without a window.
//
// Calling order: construct, Initialize (client, look), SetPassing (run id, flag row), exec.
//
// Ownership: the client, the look and the row are lent for the dialog's run. Threads: the
// user-interface thread only.
#pragma once

#include "controls/QRVDialog.h"
#include "platform/Types.h"

class CQRVStatic;
class CQRVTimeCtrl;
class CRMComm;
class CRMLapViewRow;

class CFlagTime {
public:
    CFlagTime() = delete;
    // The header picture of a flag: the flag kind decides for a finish or stop flag, else the
    // colour.
    static DWORD HeaderPicture(int colour, int kind);
    // Sends the row with time of day `time` when that differs from its own: an editable copy,
    // then one synchronisation. False when nothing was sent (unchanged, or no copy to be had).
    static bool Commit(CRMComm& client, DWORD runId, const CRMLapViewRow& row, QRVTIME time);
};

class CFlagDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10742;
    static constexpr DWORD kTimeControlId = 10752;

    explicit CFlagDialog(QWidget* parent = nullptr);
    ~CFlagDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    void SetPassing(DWORD runId, const CRMLapViewRow* row);

    BOOL OnInitDialog() override;
    void accept() override;

    CQRVTimeCtrl* GetTimeCtrl() const { return m_time; }
    DWORD GetHeaderPictureId() const { return m_pictureId; }
    // Whether OK sent the row.
    bool WasSent() const { return m_sent; }

private:
    CRMComm* m_client = nullptr;
    DWORD m_runId = QRV_NO_ID;
    const CRMLapViewRow* m_row = nullptr;
    CQRVStatic* m_header = nullptr;
    CQRVStatic* m_picture = nullptr;
    CQRVTimeCtrl* m_time = nullptr;
    DWORD m_pictureId = 0;
    bool m_sent = false;
};
