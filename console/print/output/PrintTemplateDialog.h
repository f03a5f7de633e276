// CPrintTemplateDialog: the console's print dialog. The operator picks a printer (the computer's
// printers, the default one first, and "Print to File", which writes a PDF file), a report (for
// a run printed without a given template: fifteen named reports, two of them shown only when the
// server has their customized template), All or Selection (Portrait or Landscape for merges),
// sorting by class, black headers, the copies (0 to 99) and, for a list, its current columns.
// Preview and OK build one print request (PrintRequestBuilder) and hand it to the console's
// print preview; Cancel closes.
//
// The server's "Documents\A4" and "Documents\Letter" are listed when the dialog opens: OK,
// Preview and Cancel wait for both listings, at most kListingWait ms, after which the buttons
// work again (a listing that never answers shows no customized report). Cancel and closing the
// window always work.
//
// Profile: section "Modules\PrintPrev\BlackHeader", key "BlackHeader" (default 1).
//
// Ownership: the client, the look, the preview, the file services and the caller's list are lent
// and outlive the dialog. Threads: the user-interface thread.
#pragma once

#include <QtCore/QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/Parameters.h"
#include "console/print/layout/PrintJob.h"
#include "controls/QRVDialog.h"
#include "kernel/FileServerCallback.h"

class CFileServices;
class CPrintPreview;
class CQRVButton;
class CRMComm;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

class CPrintTemplateDialog : public CQRVDialog, public CFileServerCallback {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 12067;
    static constexpr int kListingWait = 5000;
    static constexpr const char* kBlackHeaderSection = "Modules\\PrintPrev\\BlackHeader";

    // One printer of the list: what it shows and how it prints.
    struct SPrinterEntry {
        std::string displayName;
        std::string printerName;
        std::string type;
        std::string location;
        std::string comment;
        std::string status;
        std::int16_t paperCode = 9;
        // Prints into a PDF file chosen when the request is made.
        bool toFile = false;
    };

    explicit CPrintTemplateDialog(QWidget* parent = nullptr);
    ~CPrintTemplateDialog() override;

    // The caller's template (empty: the operator chooses), its parameters and the list it prints
    // from (none without a view). The file services default to the client's module.
    void Initialize(CRMComm* client, CQRVInterface* look, CPrintPreview* preview,
                    const std::string& templateName, const CParameters& parameters,
                    const SPrintList& callerList = SPrintList());
    void SetFileServices(CFileServices* files) { m_files = files; }
    // The computer's printers (default first) and "Print to File".
    static std::vector<SPrinterEntry> FillPrinterVector();
    // Replaces the printer list (before the dialog opens).
    void SetPrinters(std::vector<SPrinterEntry> printers) { m_printers = std::move(printers); }
    // Asks for the PDF file of "Print to File"; empty for Cancel. The default is a save dialog
    // that proposes GetProposedOutput().
    using OutputChooser = std::function<std::string()>;
    void SetOutputChooser(OutputChooser chooser) { m_chooseOutput = std::move(chooser); }
    // The file "Print to File" proposed last (UTF-8): the user's documents folder and the
    // document's title.
    const std::string& GetProposedOutput() const { return m_proposedOutput; }
    // The event record and the name of the run or merge printed ("Winter Cup 2026 - Final").
    std::string GetReportSubject() const;
    // How long the buttons wait for the listings (kListingWait unless set before it opens).
    void SetListingWait(int milliseconds) { m_listingWait.setInterval(milliseconds); }

    BOOL OnInitDialog() override;
    void OnFileGetDirectory(DWORD request, std::vector<CDirectoryEntry>* entries) override;

    // Builds the request and hands it to the preview; false when refused (no template, copies
    // out of range, no output file).
    bool PrintTemplate(bool preview);
    void OnPreviewButton();
    void OnOK();
    void OnCancel();
    void OnChoice(int id);
    void OnPrinterChanged(int index);
    void OnUseBlackHeader();
    void OnProperties();
    void Clear();

    // What the tests look at and press.
    QRadioButton* ChoiceButton(int id) const;
    QRadioButton* AllButton() const { return m_all; }
    QRadioButton* SelectionButton() const { return m_selection; }
    QRadioButton* LandscapeButton() const { return m_landscape; }
    QCheckBox* SortByClassBox() const { return m_sortByClass; }
    QCheckBox* BlackHeaderBox() const { return m_blackHeader; }
    QCheckBox* CurrentColumnsBox() const { return m_currentColumns; }
    QSpinBox* CopiesBox() const { return m_copies; }
    QComboBox* PrinterBox() const { return m_printerList; }
    CQRVButton* OkButton() const { return m_ok; }
    CQRVButton* PreviewButton() const { return m_preview; }
    CQRVButton* CancelButton() const { return m_cancel; }
    const std::string& GetTemplateName() const { return m_templateName; }
    int GetPendingListings() const { return m_pending; }
    bool ChoicesShown() const { return m_choicesShown; }

protected:
    void reject() override;

private:
    void ShowRadioButtons(bool show);
    void OnAllOrSelection();
    void LoadCustomizedPrintouts();
    void EnableButtons(bool enable);
    void ShowPrinter(int index);

    CRMComm* m_client = nullptr;
    CPrintPreview* m_previewHolder = nullptr;
    CFileServices* m_files = nullptr;
    std::unique_ptr<CFileServices> m_ownFiles;
    std::string m_templateName;
    CParameters m_parameters;
    SPrintList m_callerList;
    int m_pending = 0;
    bool m_choicesShown = false;
    bool m_isMerge = false;
    std::vector<SPrinterEntry> m_printers;
    OutputChooser m_chooseOutput;
    std::string m_proposedOutput;
    QTimer m_listingWait;

    QLabel* m_title;
    QComboBox* m_printerList;
    CQRVButton* m_properties;
    QLabel* m_status;
    QLabel* m_type;
    QLabel* m_where;
    QLabel* m_comment;
    QGroupBox* m_choices;
    std::vector<QLabel*> m_sections;
    QLabel* m_driverSection;
    std::map<int, QRadioButton*> m_choiceButtons;
    QRadioButton* m_selection;
    QRadioButton* m_all;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QCheckBox* m_sortByClass;
    QCheckBox* m_blackHeader;
    QSpinBox* m_copies;
    QCheckBox* m_currentColumns;
    CQRVButton* m_preview;
    CQRVButton* m_ok;
    CQRVButton* m_cancel;
};
