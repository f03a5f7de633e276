// CDecoderSettingsDialog: changes the IP address and subnet mask of one networked decoder that
// the decoder-manager client mirrors. Opened through DecodersLaunch.h, it is made with the clients
// and the look, handed the decoder and run modally.
//
// The address controls open disabled and are enabled only when the address may be changed: not
// while a run is timed, nor for decoders that take their address on themselves; the
// information line then says why. OK with changed values asks the operator and, on yes, sends
// an editable copy of the decoder with the new values, then the reset that makes the decoder
// take them. OK closes the dialog in every case; Cancel changes nothing.
//
// The decoder is remembered by its id and looked up again when OK is pressed, since the decoder
// manager may replace its records while the dialog is open.
//
// Ownership: the clients, the look, the decoder and the prompter are lent and outlive the
// dialog. Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QLineEdit>

#include "controls/QRVDialog.h"
#include "platform/Types.h"

class CDialogFactory;
class CDMComm;
class CDMDecoder;
class CLauncherPrompter;
class CQRVStatic;
class CRMComm;
class QPushButton;

// An IPv4 address control: four dot-separated fields of 0 to 255, in host order.
class CIPAddressCtrl : public QLineEdit {
    Q_OBJECT

public:
    explicit CIPAddressCtrl(QWidget* parent);
    void SetAddress(DWORD host);
    // Blank fields count 0.
    DWORD GetAddress() const;
};

class CDecoderSettingsDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 10521;
    static constexpr int kIdAddress = 10587;
    static constexpr int kIdMask = 10590;
    static constexpr int kIdGroup = 10612;
    static constexpr int kIdInformation = 22336;

    // Null prompter: the program's message boxes.
    explicit CDecoderSettingsDialog(QWidget* parent, CLauncherPrompter* prompter = nullptr);
    ~CDecoderSettingsDialog() override;

    void Initialize(CRMComm* client, CDMComm* decoderClient, CQRVInterface* look);
    // The decoder to edit, set before the dialog shows.
    void SetDecoder(const CDMDecoder* decoder);

    BOOL OnInitDialog() override;
    // Asks, sends and closes with IDOK.
    void OnOK();

    CIPAddressCtrl* GetAddressCtrl() const { return m_address; }
    CIPAddressCtrl* GetMaskCtrl() const { return m_mask; }
    CQRVStatic* GetInformation() const { return m_information; }
    QPushButton* GetOKButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

private:
    CLauncherPrompter* m_prompter;
    CRMComm* m_client = nullptr;
    CDMComm* m_decoderClient = nullptr;
    DWORD m_decoderId = 0;
    bool m_hasDecoder = false;
    DWORD m_shownAddress = 0;
    DWORD m_shownMask = 0;
    int m_decoderType = 0;
    CIPAddressCtrl* m_address = nullptr;
    CIPAddressCtrl* m_mask = nullptr;
    CQRVStatic* m_information = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Puts the dialog into the factory under "CDecoderSettingsDialog" (decoderslaunch::kDecoderSettings,
// with the decoder's id), owned by the launcher's window.
void RegisterDecoderSettingsDialog(CDialogFactory& factory);
