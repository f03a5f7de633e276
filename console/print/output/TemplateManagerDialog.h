// CTemplateManagerDialog: names the header and footer templates of a template document, fetches
// them from the server and opens the printer settings of the document's paper. A "..." button
// chooses a template file; only its part from the "Documents" folder on is kept (the form the
// document stores). OK hands both names to the document, which drops its header and footer
// objects and fetches the named templates; the window is hidden and kept.
//
// Ownership: the editor window is lent and outlives the dialog. Threads: the user-interface
// thread.
#pragma once

#include <functional>
#include <string>

#include "controls/QRVDialog.h"

class CMainWnd;
class QLineEdit;
class QPushButton;

class CTemplateManagerDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1096;

    CTemplateManagerDialog(CMainWnd* window, CQRVInterface* look, QWidget* parent = nullptr);

    void SetHeader(const std::string& name);
    void SetFooter(const std::string& name);
    std::string GetHeader() const;
    std::string GetFooter() const;

    // The file chooser of the "..." buttons: the chosen path, empty on Cancel. The default is
    // the system's open-file dialog; tests answer in its place.
    using Chooser = std::function<std::string()>;
    void SetChooser(Chooser chooser) { m_chooser = std::move(chooser); }

    void OnButtonHeader();
    void OnButtonFooter();
    void OnButtonPrinterSettings();
    void OnOK();

    // What an edit takes from a chosen path: the separator before the last "Documents" and all
    // after it; empty when the path holds no "Documents" after its first character.
    static std::string KeptPart(const std::string& chosen);

signals:
    // OK handed new names to the document.
    void templatesChanged();

private:
    void Choose(QLineEdit* edit);

    CMainWnd* m_window;
    QLineEdit* m_header;
    QLineEdit* m_footer;
    QPushButton* m_headerButton;
    QPushButton* m_footerButton;
    QPushButton* m_printer;
    Chooser m_chooser;
};
