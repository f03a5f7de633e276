// CTranslationDialog: adds transponder translations one after the other (Next keeps the dialog
// open, emptied) or changes the short number of one. CTranslationForm decides, without a window,
// whether the typed entry may go in: in add mode the transponder must be new and not 0; the short
// number must not be empty or "0" (refused without a message) and no other transponder's entry may
// hold it. A committed entry is sent at once with one synchronisation; the table shows it when the
// server's change comes back.
//
// The "use decoder input" switch is remembered in the profile ("Translation"/"ReadFromDecoder")
// and has no other effect; while open the dialog is a receiver of the decoder-manager client.
//
// Ownership: the clients, the look and the prompter are lent and must outlive the dialog.
// Threads: the user-interface thread only.
#pragma once

#include <string>

#include "client/DMComm.h"
#include "controls/QRVDialog.h"

class CLauncherPrompter;
class CRMComm;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class CTranslationForm {
public:
    enum class EResult {
        kCommitted,
        // The transponder has an entry already, or is 0: Number() names it.
        kTransponderUsed,
        // Another transponder's entry holds the short number: Number() names that transponder.
        kShortNumberUsed,
        // Empty or "0" short number: refused without a message.
        kNoShortNumber,
    };

    // `transponder` -1: add mode; otherwise the entry being edited.
    CTranslationForm(CRMComm& client, int transponder) : m_client(client), m_transponder(transponder) {}

    bool IsAddMode() const { return m_transponder == -1; }
    // Edit mode: the entry's transponder code and short number; false when it is gone.
    bool Load(std::string& transponderText, std::string& shortNumber) const;
    // Checks the typed texts and, when they pass, queues the entry and synchronises. An entry gone
    // meanwhile counts as committed without a change.
    EResult Apply(const std::string& transponderText, const std::string& shortNumber);
    DWORD GetNumber() const { return m_number; }
    // The message of a refusal ("" for none) and its caption.
    std::string MessageText(EResult result) const;

private:
    CRMComm& m_client;
    int m_transponder;
    DWORD m_number = 0;
};

class CTranslationDialog : public CQRVDialog, public CDMCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12070;
    static constexpr int kIdGroup = 12211;
    static constexpr int kIdTransponder = 12187;
    static constexpr int kIdShortNumber = 12186;
    static constexpr int kIdDecoderInput = 12255;
    static constexpr int kIdNext = 12185;
    static constexpr const char* kSection = "Translation";
    static constexpr const char* kDecoderInputKey = "ReadFromDecoder";

    explicit CTranslationDialog(QWidget* parent = nullptr);
    ~CTranslationDialog() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CDMComm* decoderClient);
    // -1 for a new entry; set before the dialog shows.
    void SetTransponderNr(int transponder) { m_transponder = transponder; }
    // Null: message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }

    BOOL OnInitDialog() override;
    void UpdateInformation();
    // 1 when committed (or nothing to do), 0 when refused.
    int ApplySettings();
    void OnNext();
    void OnOK();

    QLineEdit* GetTransponderEdit() const { return m_transponderEdit; }
    QLineEdit* GetShortNumberEdit() const { return m_shortEdit; }
    QCheckBox* GetDecoderInput() const { return m_decoderInput; }
    QPushButton* GetNextButton() const { return m_next; }
    QPushButton* GetOKButton() const { return m_ok; }

protected:
    void done(int result) override;

private:
    void Leave();

    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    int m_transponder = -1;
    bool m_entryFound = false;
    bool m_left = false;

    QGroupBox* m_group = nullptr;
    QLineEdit* m_transponderEdit = nullptr;
    QLineEdit* m_shortEdit = nullptr;
    QCheckBox* m_decoderInput = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
