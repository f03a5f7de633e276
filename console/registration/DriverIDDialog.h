// CDriverIDDialog: the transponders and driver names of up to six drivers of one competitor,
// either one transponder each or one shared transponder that the competitor stores once per
// driver with the driver number in its top bits. The values live in CDriverIDSlots between runs;
// the rows are read back when the window closes, whichever way it closes, and the competitor
// editor takes them when its form is stored; a driver name with letters the code page cannot
// hold keeps the window open until the operator chose to store the nearest letters. The dialog
// sends nothing itself.
//
// Ownership: the client, look and prompter are lent and must outlive the dialog.
// Threads: the user-interface thread only.
#pragma once

#include <array>

#include "console/registration/CarDriverRules.h"
#include "controls/QRVDialog.h"

class CLauncherPrompter;
class CRMComm;
class QCheckBox;
class QLabel;
class QLineEdit;

class CDriverIDDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12316;
    static constexpr int kIdDriverIDCheck = 12343;

    explicit CDriverIDDialog(QWidget* parent = nullptr);

    void Initialize(CRMComm* client, CQRVInterface* look);
    // Null: message boxes.
    void SetPrompter(CLauncherPrompter* prompter) { m_prompter = prompter; }
    void SetTransponder(int slot, DWORD number, const std::string& name) {
        m_slots.SetTransponder(slot, number, name);
    }
    void GetTransponder(int slot, DWORD& number, std::string& name) {
        m_slots.GetTransponder(slot, number, name);
    }
    void ShowDriverID(bool shared);

    BOOL OnInitDialog() override;

    QLineEdit* GetTransponderEdit(int row) const { return m_transponders[static_cast<size_t>(row)]; }
    QLineEdit* GetNameEdit(int row) const { return m_names[static_cast<size_t>(row)]; }
    QCheckBox* GetDriverIDCheck() const { return m_check; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillRows();
    void ReadBack();

    CRMComm* m_client = nullptr;
    CLauncherPrompter* m_prompter = nullptr;
    CDriverIDSlots m_slots;
    std::array<QLineEdit*, CarDriver::kDriverRows> m_transponders{};
    std::array<QLineEdit*, CarDriver::kDriverRows> m_names{};
    std::array<QLabel*, CarDriver::kDriverRows> m_transponderLabels{};
    std::array<QLabel*, CarDriver::kDriverRows> m_driverLabels{};
    QCheckBox* m_check = nullptr;
    QLabel* m_title = nullptr;
};
