/*
 * Builds the preview window around the flow's own template window and turns its buttons into calls
 * on that window and its document. A request goes through Print to the flow, which calls
 * ShowPreview when the report is ready. Printing or cancelling hides the dialog and empties the
 * document, so the same window serves the next request. The button states are worked out anew from
 * the document's page, m_zoom and the edit button's check, so code that changes one of these has
 * to refresh them afterwards. The operator's font is kept in the program profile and shared with
 * the flow.
 */
#include "console/print/output/PrintPreviewDialog.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "common/ProgramContext.h"
#include "console/print/editor/MainWnd.h"
#include "console/print/layout/PrintPrompter.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Workspace.h"
#include "console/print/output/PreviewControls.h"
#include "console/print/output/PrintFlow.h"
#include "console/print/output/TemplateManagerDialog.h"
#include "controls/DialogForm.h"
#include "controls/Profile.h"
#include "controls/QRVButton.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"
#include "kernel/QRVException.h"

namespace {

// The three arrays and m_tools run in parallel by index, while the values here are the tool codes
// the template window takes. Index 2, for example, is the picture button and selects tool 5. A new
// tool needs an entry in each array and a larger count in the loops over them.
constexpr int kTools[4] = {0, 2, 5, 3};
constexpr DWORD kToolPictures[4] = {1104, 1102, 1103, 1100};
constexpr const char* kToolHints[4] = {"lgHint_Selection_Tool", "lgHint_Create_Line", "lgHint_Create_Picture",
                                       "lgHint_Create_Text"};
// 10 points at 82 layout units to the inch.
constexpr int kDefaultFontHeight = -11;
constexpr const char* kDefaultFace = "Tahoma";

using dialogform::Tr;

// Arial supplies the remaining fields; only the face name is replaced.
SLogFont DefaultFont() {
    SLogFont font = SLogFont::Arial(kDefaultFontHeight, SLogFont::kWeightNormal);
    font.faceName = kDefaultFace;
    return font;
}

// The parent owns the button. Without a look it stays plain, and a null hint gives it an empty
// hint text.
CQRVButton* PictureButton(QWidget* parent, CQRVInterface* look, DWORD picture, const char* hint) {
    auto* button = new CQRVButton(parent);
    button->setFixedSize(26, 24);
    if (look != nullptr)
        look->SetButtonStyle(*button, hint != nullptr ? Tr(hint) : QString(), picture, 0);
    return button;
}

CQRVButton* TextButton(QWidget* parent, CQRVInterface* look, const QString& text) {
    auto* button = new CQRVButton(text, parent);
    if (look != nullptr)
        look->SetButtonStyle(*button, QString(), 0, 0);
    // Set again after the style call, so the caption holds whatever that call does with the
    // button's text.
    button->setText(text);
    return button;
}

}  // namespace

// The flow is made first because its template window is placed in the layout. The signals are
// connected once all the controls they use exist, and the document, font and button states are set
// up last. The dialog is not shown here; that is left to ShowPreview.
CPrintPreviewDialog::CPrintPreviewDialog(CRMComm* client, CQRVInterface* look, QWidget* owner,
                                         CPrinterAccess* printers)
    : CQRVDialog(kTemplateId, owner),
      m_owner(owner),
      m_flow(std::make_unique<CPrintFlow>(client, look, printers)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // A text key for now; OnInitDialog replaces it with the translated title.
    setWindowTitle("lgHint_Print_Preview");

    QFrame* band = dialogform::MakeHeaderBand(this);
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(8, 6, 8, 6);
    m_heading = new QLabel("lgLabel_Customize_PrintOut", band);
    top->addWidget(m_heading);
    auto* separator = new QFrame(band);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    top->addWidget(separator);
    // Previous and next are given no hint, unlike first and last.
    m_first = PictureButton(band, look, 1052, "lgHint_First");
    m_previous = PictureButton(band, look, 1061, nullptr);
    m_next = PictureButton(band, look, 1062, nullptr);
    m_last = PictureButton(band, look, 1049, "lgHint_Last");
    m_page = new QLabel("Page 1/1", band);
    m_page->setMinimumWidth(90);
    m_page->setAlignment(Qt::AlignCenter);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_page),
          static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_last)})
        top->addWidget(widget);
    top->addSpacing(16);
    m_edit = TextButton(band, look, "lgButton_Edit_Template");
    m_save = TextButton(band, look, "lgButton_Save_Template");
    m_templates = TextButton(band, look, "lgTitle_Template_Settings");
    top->addWidget(m_edit);
    top->addWidget(m_save);
    top->addWidget(m_templates);
    top->addSpacing(8);
    for (int i = 0; i < 4; ++i) {
        m_tools[i] = PictureButton(band, look, kToolPictures[i], kToolHints[i]);
        top->addWidget(m_tools[i]);
    }
    top->addSpacing(16);
    m_ownFont = new QCheckBox("lgLabel_UseOwnFont", band);
    top->addWidget(m_ownFont);
    m_changeFont = TextButton(band, look, "lgButton_Select_a_Font");
    top->addWidget(m_changeFont);
    top->addStretch(1);

    CMainWnd& window = m_flow->Window();
    // The flow made this window hidden and without a parent. Qt also hides a widget when its
    // parent changes, so show() has to follow; the window then appears together with the dialog.
    window.setParent(this);
    window.show();
    // A window of the preview's own: the preview is modal while it shows.
    m_manager = std::make_unique<CTemplateManagerDialog>(&window, look, this);
    m_manager->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint);
    m_manager->hide();

    auto* bottom = new QHBoxLayout();
    m_zoomIn = PictureButton(this, look, 1051, "lgHint_Zoom_In");
    m_zoomOut = PictureButton(this, look, 1047, "lgHint_Zoom_Out");
    bottom->addWidget(m_zoomOut);
    bottom->addWidget(m_zoomIn);
    bottom->addStretch(1);
    m_print = TextButton(this, look, "lgButton_Print");
    m_print->setDefault(true);
    if (look != nullptr)
        look->SetButtonStyle(*m_print, QString(), 1050, 0);
    // The style call above was given an empty text, so the caption is set once more.
    m_print->setText("lgButton_Print");
    m_cancel = TextButton(this, look, "lgButton_Cancel");
    for (CQRVButton* button : {m_print, m_cancel})
        button->setMinimumWidth(100);
    bottom->addWidget(m_print);
    bottom->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(band);
    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(8, 0, 8, 0);
    middle->addWidget(&window, 1);
    layout->addLayout(middle, 1);
    bottom->setContentsMargins(8, 0, 8, 0);
    layout->addLayout(bottom);

    connect(m_first, &QPushButton::clicked, this, [this] { OnPreviewFirst(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { OnPreviewPrev(); });
    connect(m_next, &QPushButton::clicked, this, [this] { OnPreviewNext(); });
    connect(m_last, &QPushButton::clicked, this, [this] { OnPreviewLast(); });
    connect(m_zoomIn, &QPushButton::clicked, this, [this] { OnPreviewZoomin(); });
    connect(m_zoomOut, &QPushButton::clicked, this, [this] { OnPreviewZoomout(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnButtonEdit(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnButtonSave(); });
    connect(m_templates, &QPushButton::clicked, this, [this] { OnButtonTemplates(); });
    // New templates change the document: it can be saved with them.
    connect(m_manager.get(), &CTemplateManagerDialog::templatesChanged, this,
            [this] { m_save->setEnabled(true); });
    // The lambda captures the index by value and looks up the tool code when the button is
    // clicked.
    for (int i = 0; i < 4; ++i)
        connect(m_tools[i], &QPushButton::clicked, this, [this, i] { OnTool(kTools[i]); });
    connect(m_ownFont, &QCheckBox::clicked, this, [this] { OnCheckUseOwnFont(); });
    connect(m_changeFont, &QPushButton::clicked, this, [this] { OnBuChangeFont(); });
    connect(m_print, &QPushButton::clicked, this, [this] { OnButtonPrint(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // When the template window changes its tool by itself, the tool bar goes back to the selection
    // tool.
    connect(&window, &CMainWnd::toolChanged, this, [this] { OnTool(0); });
    connect(&window, &CMainWnd::pagesChanged, this, [this] { SetNavButttons(); });
    // The document passed in is the flow's own, which Document() returns as well, so it is
    // ignored. Capturing `this` is sound because the dialog owns the flow.
    m_flow->SetPreviewShow([this](CWorkspace&) { ShowPreview(); });

    Initialize(look);
    Document().Init();
    // The empty preview shows its one page.
    Document().ShowFirst();
    ReadFont();
    // Read before UnpressButtons and SetNavButttons, which both use m_zoom to decide the button
    // states.
    m_zoom = window.GetScale();
    m_save->setEnabled(false);
    UnpressButtons();
    m_tools[0]->SetCheck(true);
    SetNavButttons();
}

CPrintPreviewDialog::~CPrintPreviewDialog() {
    // The manager and then the flow's template window go first, while the dialog's other
    // children still exist.
    m_manager.reset();
    // The template window is also a Qt child of this dialog. Deleting it here takes it off the
    // list of children, so Qt does not delete it a second time.
    m_flow.reset();
}

CMainWnd& CPrintPreviewDialog::Window() {
    return m_flow->Window();
}

CWorkspace& CPrintPreviewDialog::Document() {
    return m_flow->Document();
}

// Kept here for the save question and handed to the flow for its own messages.
void CPrintPreviewDialog::SetPrompter(CPrintPrompter* prompter) {
    m_prompter = prompter;
    m_flow->SetPrompter(prompter);
}

BOOL CPrintPreviewDialog::OnInitDialog() {
    QRV_TRY {
        CQRVDialog::OnInitDialog();
        if (GetInterface() != nullptr) {
            m_heading->setFont(GetInterface()->GetBoldFont().GetFont());
            m_page->setFont(GetInterface()->GetBoldFont().GetFont());
        }
        setWindowTitle(Tr("lgHint_Print_Preview"));
        SetNavButttons();
        return 1;
    }
    QRV_CATCH("CPrintPreviewDialog::OnInitDialog()")
}

// The profile holds only the character set, the face name and the on/off choice. Height, weight
// and italic start from the default font, so a size chosen earlier does not survive a restart.
// Without a profile the default font is used and the option is off.
void CPrintPreviewDialog::ReadFont() {
    m_font = DefaultFont();
    m_useOwnFont = false;
    if (CProfile* profile = CProfile::GetProgramProfile()) {
        m_font.charSet = static_cast<BYTE>(profile->GetProfileInt(kFontSection, "CharSet", m_font.charSet));
        m_font.faceName = profile->GetProfileString(kFontSection, "Name", kDefaultFace);
        m_useOwnFont = profile->GetProfileInt(kFontSection, "OwnFont", 0) != 0;
    }
    m_ownFont->setChecked(m_useOwnFont);
    m_flow->SetOwnFont(m_useOwnFont ? std::optional<SLogFont>(m_font) : std::nullopt);
    // Only a font the operator chose replaces the objects' own: otherwise the header and footer
    // arriving would give every object the default face, and a save would store it.
    if (m_useOwnFont) {
        Document().SetDocumentFont(m_font);
        Document().SetFont(m_font);
    }
}

// The font goes to the document, to the objects now in it and to the flow for later requests. With
// the option off the flow gets none, so templates loaded later keep their own fonts.
void CPrintPreviewDialog::GiveFont() {
    Document().SetDocumentFont(m_font);
    Document().SetFont(m_font);
    m_flow->SetOwnFont(m_useOwnFont ? std::optional<SLogFont>(m_font) : std::nullopt);
    Window().RepaintWindow();
}

// The check covers direct prints as well, since both kinds of request load into the document now
// on screen.
void CPrintPreviewDialog::Print(const CPrintJob& job, bool preview) {
    QRV_TRY {
        // The operator is looking at a report: it is not replaced under their eyes.
        if (isVisible())
            return;
        m_flow->Print(job, preview);
    }
    QRV_CATCH("CPrintPreviewDialog::Print()")
}

// The modality is set before show() because Qt applies a change of it only when a window is next
// shown.
void CPrintPreviewDialog::ShowPreview() {
    QRV_TRY {
        SetNavButttons();
        setWindowModality(Qt::ApplicationModal);
        if (const QScreen* screen = m_owner != nullptr && m_owner->screen() != nullptr
                                        ? m_owner->screen()
                                        : QGuiApplication::primaryScreen()) {
            // The available area leaves out the task bar. An area of 1920 by 1040 gives a window
            // of 1915 by 1035 at its top left corner.
            const QRect area = screen->availableGeometry();
            setGeometry(area.left(), area.top(), area.width() - 5, area.height() - 5);
        }
        show();
        Window().horizontalScrollBar()->setValue(0);
        Window().verticalScrollBar()->setValue(0);
        Window().RepaintWindow();
    }
    QRV_CATCH("CPrintPreviewDialog::ShowPreview()")
}

// To be called after anything that changes the current page or the number of pages, as the page
// text is not updated anywhere else.
void CPrintPreviewDialog::SetNavButttons() {
    QRV_TRY {
        UpdateButtons();
        m_page->setText(QString::fromStdString(Document().GetPageIndex()));
    }
    QRV_CATCH("CPrintPreviewDialog::SetNavButttons()")
}

std::string CPrintPreviewDialog::GetPageText() const {
    return m_page->text().toStdString();
}

// The check of the edit button is the dialog's only record of the mode, so it has to change
// together with Window().SetEditMode.
bool CPrintPreviewDialog::IsEditing() const {
    return m_edit->GetCheck();
}

// Reads the state and stores none of it: m_zoom and the edit button's check must already have
// their new values when this is called.
void CPrintPreviewDialog::UpdateButtons() {
    const PreviewControls::SButtons buttons = PreviewControls::Buttons(
        Document().IsFirstScreen() != 0, Document().IsLastScreen() != 0, m_zoom, IsEditing());
    m_first->setEnabled(buttons.first);
    m_previous->setEnabled(buttons.previous);
    m_next->setEnabled(buttons.next);
    m_last->setEnabled(buttons.last);
    m_zoomIn->setEnabled(buttons.zoomIn);
    m_zoomOut->setEnabled(buttons.zoomOut);
    for (CQRVButton* tool : m_tools)
        tool->setEnabled(buttons.tools);
}

// Leaves no tool pressed; a caller that wants one pressed sets its check afterwards.
void CPrintPreviewDialog::UnpressButtons() {
    for (CQRVButton* tool : m_tools)
        tool->SetCheck(false);
    UpdateButtons();
}

// Finds the button by tool code, not by index: code 3 gives m_tools[3], but 5 gives m_tools[2],
// and 1 gives null.
CQRVButton* CPrintPreviewDialog::ToolButton(int tool) const {
    for (int i = 0; i < 4; ++i)
        if (kTools[i] == tool)
            return m_tools[i];
    return nullptr;
}

void CPrintPreviewDialog::OnPreviewFirst() {
    QRV_TRY {
        Document().ShowFirst();
        SetNavButttons();
    }
    QRV_CATCH("CPrintPreviewDialog::OnPreviewFirst()")
}

void CPrintPreviewDialog::OnPreviewPrev() {
    QRV_TRY {
        Document().ShowPrevious();
        SetNavButttons();
    }
    QRV_CATCH("CPrintPreviewDialog::OnPreviewPrev()")
}

void CPrintPreviewDialog::OnPreviewNext() {
    QRV_TRY {
        Document().ShowNext();
        SetNavButttons();
    }
    QRV_CATCH("CPrintPreviewDialog::OnPreviewNext()")
}

void CPrintPreviewDialog::OnPreviewLast() {
    QRV_TRY {
        Document().ShowLast();
        SetNavButttons();
    }
    QRV_CATCH("CPrintPreviewDialog::OnPreviewLast()")
}

// The scale is set before the scroll bars are recalculated, as their range follows from the scaled
// page size. Every zoom change of the dialog goes through here, which keeps m_zoom equal to the
// window's scale.
void CPrintPreviewDialog::SetZoom(double zoom) {
    m_zoom = zoom;
    Window().SetScale(zoom);
    Window().RecalculateScrollBars();
    Window().RepaintWindow();
    UpdateButtons();
}

// The step starts from the window's own scale, and SetZoom then stores the result in m_zoom.
void CPrintPreviewDialog::OnPreviewZoomin() {
    QRV_TRY {
        SetZoom(PreviewControls::ZoomIn(Window().GetScale()));
    }
    QRV_CATCH("CPrintPreviewDialog::OnPreviewZoomin()")
}

void CPrintPreviewDialog::OnPreviewZoomout() {
    QRV_TRY {
        SetZoom(PreviewControls::ZoomOut(Window().GetScale()));
    }
    QRV_CATCH("CPrintPreviewDialog::OnPreviewZoomout()")
}

// Switches the mode: GetCheck still gives the old state, so its opposite is the new one. The check
// is set before UnpressButtons because UpdateButtons reads it to enable or disable the tools. Both
// directions select tool 0, go to the edit zoom and clear the selection. OnButtonSave calls this
// too, to leave the mode.
void CPrintPreviewDialog::OnButtonEdit() {
    QRV_TRY {
        const bool editing = !m_edit->GetCheck();
        // Leaving: an open column editor is applied before anything else changes.
        if (!editing) {
            // The column editor is closed first, so that its changes are in the document when
            // NoteSectionEdits looks at it.
            Window().FinishTableEdit();
            Document().NoteSectionEdits();
        }
        m_save->setEnabled(true);
        m_edit->SetCheck(editing);
        UnpressButtons();
        m_tools[0]->SetCheck(true);
        Window().SetTool(0);
        SetZoom(PreviewControls::kEditZoom);
        Window().SetEditMode(editing);
        Window().RemoveAllSelItems();
        // Editing mostly means changing a report's columns: the page's first table that allows
        // it gets its column editor at once.
        if (editing)
            if (CTable* table = FirstEditableTable())
                Window().EditTheTable(table);
    }
    QRV_CATCH("CPrintPreviewDialog::OnButtonEdit()")
}

// Returns the first match in the page's own object order, or null when there is no page or no such
// table; editing then starts without a column editor. The page keeps the position of the walk, so
// a second walk over the same page must not be started inside this loop.
CTable* CPrintPreviewDialog::FirstEditableTable() {
    CResultScreen* page = Document().GetCurrentScreen();
    if (page == nullptr)
        return nullptr;
    for (CDrawObject* object = page->GetHead(); object != nullptr; object = page->GetNext())
        if (object->GetType() == CDrawObject::kTypeTable) {
            // The type check above is what makes this cast valid.
            auto* table = static_cast<CTable*>(object);
            if (table->IsAllowedToBeEdited())
                return table;
        }
    return nullptr;
}

// Whether anything changed is read before edit mode is left. If the operator refuses, the method
// returns early, with edit mode and the save button as they were. With no changes it still leaves
// edit mode and disables the button, but asks and writes nothing.
void CPrintPreviewDialog::OnButtonSave() {
    QRV_TRY {
        // The question says that the template was changed: an open column editor is applied
        // first, and with nothing changed there is nothing to ask and nothing to write.
        Window().FinishTableEdit();
        Document().NoteSectionEdits();
        const bool changed = Document().HasChanges();
        if (changed) {
            CPrintPrompter& prompter = m_prompter != nullptr ? *m_prompter : CPrintPrompter::MessageBoxes();
            if (!prompter.Ask(CProgramContext::Translate("lgMsgGeneral_Save_Template_Modification")))
                return;
        }
        if (IsEditing())
            OnButtonEdit();
        m_save->setEnabled(false);
        if (!changed)
            return;
        // Changes the window did not mark (a property dialog's) are saved as well.
        Window().SetDocumentModified(true);
        Window().SaveSequence();
    }
    QRV_CATCH("CPrintPreviewDialog::OnButtonSave()")
}

// The names are passed at each opening because another template may have been loaded since. show()
// does not block, and raise() and activateWindow() bring forward a manager that is already open
// behind the preview.
void CPrintPreviewDialog::OnButtonTemplates() {
    QRV_TRY {
        m_manager->SetHeader(Document().GetHeaderName());
        m_manager->SetFooter(Document().GetFooterName());
        m_manager->show();
        m_manager->raise();
        m_manager->activateWindow();
    }
    QRV_CATCH("CPrintPreviewDialog::OnButtonTemplates()")
}

// A code without a button is ignored and the current tool stays. All buttons are released before
// the new one is pressed; the other way round would release it again.
void CPrintPreviewDialog::OnTool(int tool) {
    QRV_TRY {
        CQRVButton* button = ToolButton(tool);
        if (button == nullptr)
            return;
        UnpressButtons();
        button->SetCheck(true);
        Window().SetTool(tool);
    }
    QRV_CATCH("CPrintPreviewDialog::OnTool()")
}

// The choice is written at once, so it holds for the next start too. Switching on reads the stored
// face and character set back, because switching off had replaced m_font with the default. The
// height is not stored and stays as it is in m_font.
void CPrintPreviewDialog::OnCheckUseOwnFont() {
    QRV_TRY {
        m_useOwnFont = m_ownFont->isChecked();
        CProfile* profile = CProfile::GetProgramProfile();
        if (profile != nullptr)
            profile->WriteProfileInt(kFontSection, "OwnFont", m_useOwnFont ? 1 : 0);
        if (m_useOwnFont) {
            if (profile != nullptr) {
                m_font.charSet =
                    static_cast<BYTE>(profile->GetProfileInt(kFontSection, "CharSet", m_font.charSet));
                m_font.faceName = profile->GetProfileString(kFontSection, "Name", kDefaultFace);
            }
        } else {
            m_font = DefaultFont();
        }
        GiveFont();
    }
    QRV_CATCH("CPrintPreviewDialog::OnCheckUseOwnFont()")
}

// Works on a copy, so cancelling the font dialog leaves m_font as it was.
void CPrintPreviewDialog::OnBuChangeFont() {
    QRV_TRY {
        SLogFont start = m_font;
        start.height = -10;
        bool chosen = false;
        const QFont font = QFontDialog::getFont(&chosen, ToQFont(start), this, Tr("lgButton_Select_a_Font"),
                                                QFontDialog::ScalableFonts);
        if (chosen)
            ApplyChosenFont(font);
    }
    QRV_CATCH("CPrintPreviewDialog::OnBuChangeFont()")
}

// Converts points to layout units, 82 to the inch, and stores them as a negative height. 12 points
// give 13.67, rounded to -14; 10 points give 11.39, so -11, the same as the default. A size of 20
// is first cut to 14 points, which gives -16. Qt reports a size of -1 for a font set in pixels,
// and 10 points are used for it.
void CPrintPreviewDialog::ApplyChosenFont(const QFont& font) {
    QRV_TRY {
        // The font dialog offers 6 to 14 points.
        const double points = std::clamp(font.pointSizeF() > 0 ? font.pointSizeF() : 10.0, 6.0, 14.0);
        m_font.faceName = FromQString(font.family()).substr(0, SLogFont::kFaceNameMax);
        m_font.height = -static_cast<int>(points * 82.0 / 72.0 + 0.5);
        m_font.weight = font.bold() ? SLogFont::kWeightBold : SLogFont::kWeightNormal;
        m_font.italic = font.italic() ? 1 : 0;
        if (CProfile* profile = CProfile::GetProgramProfile()) {
            // Stored even while the own-font option is off, so that switching it on later finds
            // this face.
            profile->WriteProfileString(kFontSection, "Name", m_font.faceName);
            profile->WriteProfileInt(kFontSection, "CharSet", m_font.charSet);
        }
        GiveFont();
    }
    QRV_CATCH("CPrintPreviewDialog::ApplyChosenFont()")
}

// The document is emptied only after PrintOut returns, since that prints straight from it. Hiding
// the window first keeps the operator from seeing the report vanish. The first page is then shown
// again so that the page text and buttons match the empty document.
void CPrintPreviewDialog::OnButtonPrint() {
    QRV_TRY {
        m_edit->SetCheck(false);
        m_save->setEnabled(false);
        Window().SetEditMode(false);
        UnpressButtons();
        m_flow->PrintOut();
        Close();
        Document().NewDocument();
        Document().ShowFirst();
        SetNavButttons();
    }
    QRV_CATCH("CPrintPreviewDialog::OnButtonPrint()")
}

// The one way out without printing: the Cancel button, reject and closeEvent all end here.
// Template changes that were not saved go with the document, and no question is asked.
void CPrintPreviewDialog::OnCancel() {
    QRV_TRY {
        m_edit->SetCheck(false);
        Window().SetEditMode(false);
        UnpressButtons();
        m_save->setEnabled(false);
        Close();
        Document().NewDocument();
        Document().ShowFirst();
        Document().GetPrintParameters().Clear();
        SetNavButttons();
    }
    QRV_CATCH("CPrintPreviewDialog::OnCancel()")
}

// Hides the window and does not destroy it, as it is used again. The modality is reset while the
// window is hidden, for Qt to take the change. The template manager is a window of its own and is
// hidden separately.
void CPrintPreviewDialog::Close() {
    m_manager->hide();
    hide();
    setWindowModality(Qt::NonModal);
    if (m_owner != nullptr)
        m_owner->activateWindow();
}

// Escape in a Qt dialog arrives here; the default handling would hide the window without emptying
// the document.
void CPrintPreviewDialog::reject() {
    OnCancel();
}

// The event is refused so that Qt does not close the window itself; OnCancel does the hiding and
// the clearing up.
void CPrintPreviewDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCancel();
}
