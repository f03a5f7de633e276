// CClassDialog: creates a competitor class or renames one and sets its picture.
//
// A class is a name in the competitors' class field. Its picture lives on its class record: a
// competitor of the competitor database whose driver last name is "ClassCompetitor", whose class
// is the class name, whose car registration is the name followed by "ClassCompetitor" and "D",
// and whose class picture is the picture index plus one (0 for none).
//
// New class: a class record is written into the competitor database (only there; for any other
// object nothing is written). A name that already has a class record gets a second one.
// Rename: every competitor of the object (the competitor database, a group or a run) whose class
// is exactly the old name gets the new name; a class record among them also takes a chosen
// picture. When a picture was chosen and the object holds no class record, one is created under
// the new name (in the competitor database only).
//
// OK is enabled while the name holds at least one character; the name is stored as typed, blanks
// included. OK queues the edits and synchronises once; Cancel changes nothing.
//
// The launchers open it by name ("CClassDialog") with "ClassName", "NewClass" and "OwnerID" and
// the class pictures in the request.
//
// Ownership: the client, the look and the picture list are lent and must outlive the dialog.
// Threads: the user-interface thread.
#pragma once

#include <string>

#include "controls/QRVDialog.h"

class CDialogFactory;
class CQRVImageList;
class CQRVStatic;
class CRMComm;
class QLineEdit;
class QListWidget;
class QPushButton;

class CClassDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateID = 12062;
    static constexpr DWORD kHeaderPicture = 12077;
    static constexpr DWORD kDatabaseID = 0x80000000;
    static constexpr int kIdHeaderPicture = 12044;
    static constexpr int kIdHeader = 12045;
    static constexpr int kIdName = 12048;
    static constexpr int kIdPictures = 12253;
    static constexpr const char* kClassCompetitor = "ClassCompetitor";

    explicit CClassDialog(QWidget* parent = nullptr);
    ~CClassDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look);

    // Set by the opener before the dialog opens.
    int m_nNewClass = 0;
    std::string m_strOldClass;
    DWORD m_dwObjectID = kDatabaseID;
    const CQRVImageList* m_pClassImages = nullptr;

    // Queue the edits (nothing is sent). `picture` is a 0-based picture index, -1 for none.
    void CreateClass(const std::string& name, int picture);
    void ModifyClass(const std::string& oldName, const std::string& newName, int picture);

    BOOL OnInitDialog() override;
    void OnChangeNewClassEdit();
    void OnOK();
    void OnCancel();
    // Escape and the close box: OnCancel.
    void reject() override;

    QLineEdit* GetNameEdit() const { return m_name; }
    QListWidget* GetPictureList() const { return m_pictures; }
    QPushButton* GetOKButton() const { return m_ok; }
    CQRVStatic* GetHeaderControl() const { return m_header; }

private:
    CRMComm* m_client = nullptr;
    CQRVStatic* m_header = nullptr;
    CQRVStatic* m_picture = nullptr;
    QLineEdit* m_name = nullptr;
    QListWidget* m_pictures = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Puts the dialog into `factory` as "CClassDialog".
void RegisterClassDialog(CDialogFactory& factory);
