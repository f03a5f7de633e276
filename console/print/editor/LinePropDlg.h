// CLinePropDlg: the modal property dialog of a line object: its thickness, 1 to 13, in a number
// box with arrows, written to the line at OK; Cancel changes nothing. The box shows the line's
// thickness each time the dialog opens; whatever it holds at OK, the thickness stored is its
// leading number kept to 1-13.
//
// Ownership: the client and the line are lent and outlive the dialog. Threads: the user-interface
// thread.
#pragma once

#include <string>

#include "controls/QRVDialog.h"

class CLine;
class CQRVButton;
class CQRVGroupCtrl;
class CRMComm;
class QSpinBox;

class CLinePropDlg : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 802;
    static constexpr int kThinnest = 1;
    static constexpr int kThickest = 13;

    explicit CLinePropDlg(QWidget* parent = nullptr);
    ~CLinePropDlg() override;

    void Initialize(CRMComm* client, CQRVInterface* look, CLine* line);
    BOOL OnInitDialog() override;
    void OnOK();
    void OnCancel();

    // The thickness a typed text gives: its leading number (0 without one) kept to 1-13.
    static int Thickness(const std::string& text);

    QSpinBox* Spin() const { return m_spin; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CQRVButton* m_cancel;
    CQRVButton* m_ok;
    QSpinBox* m_spin;
    CQRVGroupCtrl* m_group;
    CRMComm* m_client = nullptr;
    CLine* m_line = nullptr;
};
