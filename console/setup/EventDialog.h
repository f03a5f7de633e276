// CEventDialog: edits an event or a group, or adds groups to an event one after another (Next
// sends one group and starts the next). What it decides lives in CEventFormModel; the dialog
// shows the model's values, hands the operator's changes to it and sends through it.
//
// A group gets the short form: name and description only, the buttons moved up under them and
// the dialog shortened; the hidden values still travel with every apply.
//
// The dialog holds no observer: it shows the mirror as it was at opening and changes data only
// through one synchronisation per OK or Next. Broadcasts that arrive while it is open change
// nothing on screen.
//
// Ownership: the client and the look are lent and must outlive the dialog. Threads: the
// user-interface thread.
#pragma once

#include <array>
#include <vector>

#include "console/setup/EventFormModel.h"
#include "controls/QRVDialog.h"

class CQRVStatic;
class CRMComm;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CEventDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12064;
    static constexpr int kIdBeginDate = 12049;
    static constexpr int kIdHeader = 12051;
    static constexpr int kIdPicture = 12052;
    static constexpr int kIdGeneral = 12053;
    static constexpr int kIdName = 12054;
    static constexpr int kIdNext = 12055;
    static constexpr int kIdEndDate = 12057;
    static constexpr int kIdDescription = 12059;
    static constexpr int kIdSport = 12316;
    static constexpr int kIdOther = 12323;

    explicit CEventDialog(QWidget* parent = nullptr);
    ~CEventDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);
    // Before the dialog shows: (id, -1) edits that event or group, (-1, event id) adds groups.
    void SetEventID(int eventID, int parentEventID);

    BOOL OnInitDialog() override;
    void UpdateInformation();
    // The controls into the model, then the model's apply.
    CEventFormModel::ApplyResult ApplyChanges();
    void OnOK();
    void OnCancel();
    void OnNextButton();
    void OnDatetimechangeStartDatePicker();
    void OnDatetimechangeEndDatePicker();

    const CEventFormModel& GetModel() const { return m_model; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QPlainTextEdit* GetDescriptionEdit() const { return m_description; }
    QLineEdit* GetFooterEdit(int footer) const { return m_footers[static_cast<size_t>(footer)]; }
    QComboBox* GetSportList() const { return m_sport; }
    QDateEdit* GetBeginPicker() const { return m_begin; }
    QDateEdit* GetEndPicker() const { return m_end; }
    QPushButton* GetOKButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QPushButton* GetNextButton() const { return m_next; }
    CQRVStatic* GetHeaderControl() const { return m_header; }
    CQRVStatic* GetPictureControl() const { return m_picture; }

protected:
    void reject() override;

private:
    void ReadControls();
    void ShowDates();
    void LayOutShortForm();

    CRMComm* m_client = nullptr;
    int m_eventID = -1;
    int m_parentEventID = -1;
    CEventFormModel m_model;

    CQRVStatic* m_header = nullptr;
    CQRVStatic* m_picture = nullptr;
    QGroupBox* m_general = nullptr;
    QGroupBox* m_other = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QComboBox* m_sport = nullptr;
    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    std::array<QLineEdit*, CEventFormModel::kFooterCount> m_footers{};
    // Everything of the long form that a group does not show.
    std::vector<QWidget*> m_eventOnly;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_next = nullptr;
};
