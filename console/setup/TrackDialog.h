// CTrackDialog: the console's track settings window. One modal dialog that creates a new track
// (track id -1) or changes an existing one: its name, its length with the unit of length, and the
// photocell settings (photocells used, timeout and separation in milliseconds). What it shows and
// what OK does are decided in CTrackSettings; the dialog shows the form and forwards input.
//
// OK on a new track sends the track document as one data message and closes; a length that does
// not fit the document is refused with a message and the dialog stays open. OK on an existing
// track writes an editable copy and synchronises. Cancel sends nothing. Either way the console's
// mirror changes only when the server's broadcast arrives. Opening the default track locks its
// name and length.
//
// The launchers open it by name ("CTrackDialog") with "TrackID" in the request.
//
// Ownership: the client, the look, the launcher and the prompter are lent and outlive the dialog.
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "console/setup/TrackSettings.h"
#include "controls/QRVDialog.h"

class CLauncher;
class CLauncherPrompter;
class CQRVStatic;
class CRMComm;
class CTrack;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CTrackDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12069;
    static constexpr int kIdPicture = 12199;
    static constexpr int kIdTitle = 12197;
    static constexpr int kIdGeneral = 12188;
    static constexpr int kIdName = 12190;
    static constexpr int kIdLength = 12198;
    static constexpr int kIdUnit = 12200;
    static constexpr int kIdNote = 12194;
    static constexpr int kIdPhotocell = 12192;
    static constexpr int kIdUsePhotocells = 12319;
    static constexpr int kIdTimeout = 12196;
    static constexpr int kIdDefault = 12276;
    static constexpr int kIdSeparation = 12193;
    // The banner's picture, a PNG resource.
    static constexpr DWORD kPicture = 12091;

    explicit CTrackDialog(QWidget* parent = nullptr);
    ~CTrackDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CLauncher* launcher);
    // -1 for a new track.
    void SetTrackID(int trackID) { m_trackID = trackID; }
    int GetTrackID() const { return m_trackID; }
    // Who hears a refused length; the program's message boxes when none is set.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    BOOL OnInitDialog() override;
    // Looks the shown track up and fills the form from it.
    void UpdateInformation();
    // The note under the length: red while the length is missing.
    void UpdateNote();
    // The form as the controls hold it.
    CTrackSettings::Form GetForm() const;
    void OnDefaultButton();
    void OnEnablePhotocellCheck();
    void OnOK();
    // False when the length was refused.
    bool CommitNewTrack();
    void CommitModifyTrack();

    const std::string& GetCommittedName() const { return m_committedName; }
    QLineEdit* GetNameEdit() const { return m_name; }
    QLineEdit* GetLengthEdit() const { return m_length; }
    QComboBox* GetUnitCombo() const { return m_unit; }
    QCheckBox* GetPhotocellCheck() const { return m_usePhotocells; }
    QLineEdit* GetTimeoutEdit() const { return m_timeout; }
    QLineEdit* GetSeparationEdit() const { return m_separation; }
    QPushButton* GetDefaultButton() const { return m_default; }
    QPushButton* GetOKButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    CQRVStatic* GetTitle() const { return m_title; }
    CQRVStatic* GetNote() const { return m_note; }

private:
    CRMComm* m_client = nullptr;
    CLauncher* m_launcher = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    int m_trackID = -1;
    std::string m_committedName;

    CQRVStatic* m_picture = nullptr;
    CQRVStatic* m_title = nullptr;
    CQRVStatic* m_note = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_length = nullptr;
    std::string m_shownLength;  // the length as the form showed it
    QComboBox* m_unit = nullptr;
    QCheckBox* m_usePhotocells = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLineEdit* m_separation = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CDialogFactory;

// Puts the dialog into `factory` as "CTrackDialog": it runs modally over the request's client,
// look, launcher and prompter for the request's "TrackID".
void RegisterTrackDialog(CDialogFactory& factory);
