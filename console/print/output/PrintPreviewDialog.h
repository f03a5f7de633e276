// CPrintPreviewDialog: the console's print preview, a sizeable window nearly as large as the
// screen that shows a loaded report page by page in its template window. The operator pages
// through it, zooms (0.5 to 2.0 layout units a pixel), gives the report a font of their own,
// switches a simple edit mode with its tools and saves the changed template, names the report's
// header and footer templates in the template manager (its own window over the preview), then
// prints it or closes it. It is made once, hidden, with the console window and runs every print request
// through its print flow (CPrintFlow); it shows itself when a preview request's data are there.
// A request that comes while the window is on screen is dropped.
//
// Its buttons' rules are in PreviewControls. While it is shown the window it was made for is
// disabled; Print and Cancel hide it, enable that window again and empty the document (Cancel
// offers first to save a changed template).
//
// Profile (section "Modules\PrintPreview\Font"): "Name" and "CharSet" of the font chosen, and
// "OwnFont", whether every report is given that font.
//
// Ownership: the window owns its flow, the flow the template window and the document; the
// client, the look and the printers are lent and outlive it. Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "console/print/text/LogFont.h"
#include "controls/QRVDialog.h"

class CMainWnd;
class CPrintFlow;
class CPrintPrompter;
class CPrinterAccess;
class CQRVButton;
class CQRVStatic;
class CRMComm;
class CTable;
class CTemplateManagerDialog;
class CWorkspace;
class QCheckBox;
class QFont;
class QLabel;
struct CPrintJob;

class CPrintPreviewDialog : public CQRVDialog {
    Q_OBJECT

public:
    static constexpr DWORD kTemplateId = 1026;
    static constexpr const char* kFontSection = "Modules\\PrintPreview\\Font";
    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 300;

    CPrintPreviewDialog(CRMComm* client, CQRVInterface* look, QWidget* owner = nullptr,
                        CPrinterAccess* printers = nullptr);
    ~CPrintPreviewDialog() override;

    BOOL OnInitDialog() override;

    // Starts a request: printed at once (preview false) or shown once its data are there.
    // Dropped while the window is on screen.
    void Print(const CPrintJob& job, bool preview);

    void OnButtonPrint();
    void OnCancel();
    void OnPreviewFirst();
    void OnPreviewPrev();
    void OnPreviewNext();
    void OnPreviewLast();
    void OnPreviewZoomin();
    void OnPreviewZoomout();
    void OnButtonEdit();
    void OnButtonSave();
    // The template manager, filled with the document's header and footer template names.
    void OnButtonTemplates();
    // Tools: 0 selection, 2 line, 3 text, 5 picture.
    void OnTool(int tool);
    void OnCheckUseOwnFont();
    // The font dialog; ApplyChosenFont takes its answer.
    void OnBuChangeFont();
    void ApplyChosenFont(const QFont& font);
    void SetNavButttons();

    void SetPrompter(CPrintPrompter* prompter);
    CPrintFlow& GetFlow() { return *m_flow; }
    CMainWnd& Window();
    CWorkspace& Document();
    bool IsEditing() const;
    const SLogFont& GetDocumentFont() const { return m_font; }
    std::string GetPageText() const;

    CQRVButton* FirstButton() const { return m_first; }
    CQRVButton* PreviousButton() const { return m_previous; }
    CQRVButton* NextButton() const { return m_next; }
    CQRVButton* LastButton() const { return m_last; }
    CQRVButton* ZoomInButton() const { return m_zoomIn; }
    CQRVButton* ZoomOutButton() const { return m_zoomOut; }
    CQRVButton* EditButton() const { return m_edit; }
    CQRVButton* SaveButton() const { return m_save; }
    CQRVButton* TemplatesButton() const { return m_templates; }
    CTemplateManagerDialog& GetTemplateManager() { return *m_manager; }
    CQRVButton* ToolButton(int tool) const;
    QCheckBox* OwnFontBox() const { return m_ownFont; }
    CQRVButton* PrintButton() const { return m_print; }
    CQRVButton* CancelButton() const { return m_cancel; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPreview();
    void Close();
    void UpdateButtons();
    void SetZoom(double zoom);
    void UnpressButtons();
    void ReadFont();
    void GiveFont();
    int ToolOf(CQRVButton* button) const;
    // The current page's first table whose columns may be edited in place; none when it has none.
    CTable* FirstEditableTable();

    QWidget* m_owner;
    CPrintPrompter* m_prompter = nullptr;
    std::unique_ptr<CPrintFlow> m_flow;
    double m_zoom = 2.0;
    SLogFont m_font;
    bool m_useOwnFont = false;
    QLabel* m_heading;
    CQRVButton* m_first;
    CQRVButton* m_previous;
    CQRVButton* m_next;
    CQRVButton* m_last;
    QLabel* m_page;
    CQRVButton* m_zoomIn;
    CQRVButton* m_zoomOut;
    CQRVButton* m_edit;
    CQRVButton* m_save;
    CQRVButton* m_templates;
    std::unique_ptr<CTemplateManagerDialog> m_manager;
    CQRVButton* m_tools[4];
    QCheckBox* m_ownFont;
    CQRVButton* m_changeFont;
    CQRVButton* m_print;
    CQRVButton* m_cancel;
};
