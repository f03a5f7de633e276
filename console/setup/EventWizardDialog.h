// CEventWizardDialog: the new-event wizard. The general page collects the event's name,
// description, sport, dates and footers; the track page chooses its track (and adds, edits or
// deletes tracks through the launcher, learning the outcome from the tracks subject); the finish
// page sends the event as soon as it shows and keeps the operator's follow-up choice. The values
// and the created event's id live in the wizard's CEventItem, which the launcher reads after the
// modal run.
//
// The finish page holds Finish (and Escape and closing, which act as Finish there) until the
// server's add of the new event has arrived, or the item has told the operator that it did not
// come in time: the launcher then gets the event's id whenever the server gave one.
//
// Ownership: the wizard owns the item; the frame owns the pages. The client, the look and the
// launcher are lent. Threads: the user-interface thread.
#pragma once

#include <array>
#include <string>

#include "console/setup/EventItem.h"
#include "console/setup/SetupWizard.h"
#include "console/shell/WizardDialog.h"
#include "datamodel/Subjects.h"

class CQRVComboBox;
class CRMComm;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CEventWizardDialog : public TSetupWizard<CEventItem> {
    Q_OBJECT

public:
    static constexpr DWORD kPicture = 12078;

    explicit CEventWizardDialog(QWidget* parent = nullptr);
    ~CEventWizardDialog() override;

protected:
    void InitializePages() override;
};

class CEventGeneralPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12019;
    static constexpr int kDescriptionLimit = 240;

    explicit CEventGeneralPage(CWizardDialog* wizard);
    ~CEventGeneralPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CEventItem* item);
    BOOL OnInitDialog() override;

    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    void OnDatetimechangeBeginDate();
    void OnDatetimechangeEndDate();

    QLineEdit* GetNameEdit() const { return m_name; }
    QPlainTextEdit* GetDescriptionEdit() const { return m_description; }
    QComboBox* GetSportList() const { return m_sport; }
    QDateEdit* GetBeginPicker() const { return m_begin; }
    QDateEdit* GetEndPicker() const { return m_end; }
    QLineEdit* GetFooterEdit(int footer) const { return m_footers[static_cast<size_t>(footer)]; }
    DWORD GetBegin() const { return m_beginSeconds; }
    DWORD GetEnd() const { return m_endSeconds; }

private:
    void ShowDates();

    CRMComm* m_client = nullptr;
    CEventItem* m_item = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QComboBox* m_sport = nullptr;
    QDateEdit* m_begin = nullptr;
    QDateEdit* m_end = nullptr;
    std::array<QLineEdit*, 4> m_footers{};
    QLabel* m_onlineNote = nullptr;
    QLabel* m_footerNote = nullptr;
    DWORD m_beginSeconds = 0;
    DWORD m_endSeconds = 0;
};

class CEventTrackPage : public CWizardPageCallback, public CTracksObserver {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12020;

    explicit CEventTrackPage(CWizardDialog* wizard);
    ~CEventTrackPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CEventItem* item);

    // Refills the list from the mirror and selects `selectID` when it is listed.
    void OnAllData(int selectID);
    void OnNotify(ENotifyKind kind, CBaseTrack* track) override;
    void OnSelchangeTrackCombo();
    void OnNewButton();
    void OnEditButton();
    void OnDeleteButton();

    void ShowPage(bool shown) override;
    int OnNext() override;
    int IsPreviousEnabled() override { return 1; }
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    CQRVComboBox* GetTrackList() const { return m_tracks; }
    QPushButton* GetNewButton() const { return m_new; }
    QPushButton* GetEditButton() const { return m_edit; }
    QPushButton* GetDeleteButton() const { return m_delete; }
    // The id of the selected entry, -1 for none or the placeholder.
    int GetSelectedTrackID() const;

private:
    CRMComm* m_client = nullptr;
    CEventItem* m_item = nullptr;
    CQRVComboBox* m_tracks = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
};

class CEventFinishPage : public CWizardPageCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12208;

    explicit CEventFinishPage(CWizardDialog* wizard);
    ~CEventFinishPage() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CEventItem* item);
    BOOL OnInitDialog() override;

    void ShowPage(bool shown) override { (void)shown; }
    int OnNext() override;
    int IsPreviousEnabled() override { return 0; }
    // Only once the new event's add has arrived (or the operator was told it did not).
    int IsNextEnabled() override;
    int IsCancelEnabled() override { return 0; }
    int IsFinished() override { return 1; }
    std::string GetTitle() override;
    std::string GetExtraInfo() override;

    QRadioButton* GetOption(int index) const { return m_options[static_cast<size_t>(index)]; }

protected:
    // The event is sent when the page's window shows, before the operator presses Finish.
    void showEvent(QShowEvent* event) override;

private:
    CEventItem* m_item = nullptr;
    std::array<QRadioButton*, 3> m_options{};
};
