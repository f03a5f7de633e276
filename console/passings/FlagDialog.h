// CFlagDialog: the small modal dialog in which the operator moves a flag row of the run to
// another time (a green or finish flag given a little late). It shows the flag's picture in its
// header band, the row's day in a date field and its time of day in a time entry (hours, minutes,
// seconds, three decimals) whose hours stay within the day. The time entry alone never moves the
// flag to another day; the date field does, so that a flag that was put on the wrong day can
// always be moved back. OK sends the changed row (CFlagTime::Commit) only when the time changed,
// and first asks when the move would leave every passing of the run before its Green Flag (the
// run would show no laps); No keeps the dialog open. Cancel sends nothing. The row comes back
// changed with the server's broadcast.
//
// CFlagTime holds what the dialog decides, without a window.
//
// Calling order: construct, Initialize (client, look), SetPassing (run id, flag row), exec.
//
// Ownership: the client, the look and the row are lent for the dialog's run. Threads: the
// user-interface thread only.
#pragma once

#include <vector>

#include "controls/QRVDialog.h"
#include "platform/Types.h"

class CLauncherPrompter;
class CQRVStatic;
class CQRVTimeCtrl;
class CQRVDatePicker;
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

    // The day of a time (whole days since 1970, as the record times count them) and the time of
    // that day, and the time made of the two.
    static INT64 GetDay(QRVTIME time);
    static INT64 GetTimeOfDay(QRVTIME time);
    static QRVTIME MakeTime(INT64 day, INT64 timeOfDay);

    // Whether moving `flag` to `time` asks first: it is a Green Flag, the run has passings (rows
    // that are not flags and not deleted), and with the move every one of them would lie before
    // the run's first Green Flag, so that no passing would count. `rows`: the run's rows.
    static bool MustAsk(const std::vector<const CRMLapViewRow*>& rows, const CRMLapViewRow& flag,
                        QRVTIME time);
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
    // Who asks before a move that leaves every passing before the Green Flag (tests answer);
    // default: a message box.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    BOOL OnInitDialog() override;
    void accept() override;

    CQRVTimeCtrl* GetTimeCtrl() const { return m_time; }
    CQRVDatePicker* GetDateEdit() const { return m_date; }
    // The flag's time as the fields give it now.
    QRVTIME GetTime() const;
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
    CQRVDatePicker* m_date = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    DWORD m_pictureId = 0;
    bool m_sent = false;
};
