// CWorkspace: the print template document: the pages of a report, the layout objects shown on
// every page (the shared objects: the document's own and those merged from its header and footer
// templates), the paper the layout was made for, the names of the header and footer templates,
// and the print request the preview keeps with it. Each template editor window (CMainWnd) makes
// one and keeps it for its lifetime; the document reaches it through CWorkspaceWindow.
//
// Stored form (a ".pmt" template, CPrintDatablock encodings), the document level in order:
//   version (DWORD, 20 when written); header and footer template names (strings, from 18);
//   paper width and height (ints, millimetres); landscape (int, from 12; older: portrait);
//   paper code (16-bit, from 17; older: A4); connection defaults 1 to 3 (DWORDs, from 9) and 4
//   (int, from 10); shared object count and records (from 11), each beginning with its type
//   code; page count and page records (CResultScreen). Lists are written from their tail to
//   their head and each record read is put at the head, so both keep their order. A version
//   above 20 reads like 20; the version read goes to every page and object record.
// A header or footer template has the same form with empty names and only its own section's
// objects.
//
// Reading is all or nothing: a template is read into a new set of pages and objects first, and a
// short or malformed one is refused with "lgMsgError_Unable_Open_File" leaving the document as it
// was. A type code that names no kind stops the reading (nothing after it can be found): the
// document keeps what was read before it, at least one empty page, and says so.
//
// Header and footer templates are asked for by name when a main template is read, and merged as
// they arrive, each into its own section whatever the order of arrival; a refused or failed
// fetch counts as arrived, so IsWaitingForHeaderFooter never waits for a file that will not come.
// Their names are kept as "Documents\<folder>\<file>" (anything before "Documents" dropped); a
// name holding "..", a drive or a rooted path is refused with a message and dropped.
//
// Ownership: the document owns its paper, pages, shared objects, selection-frame painter and the
// transfers it waits for; the client, the window, the look, the file services, the printers and
// the prompter are lent and outlive it. Threads: the user-interface thread.
#pragma once

#include <QtCore/QRect>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "console/print/layout/PrintDocument.h"
#include "console/print/layout/PrintJob.h"
#include "console/print/layout/ResultScreen.h"
#include "console/print/text/LogFont.h"

class CFancyBorder;
class CFileServices;
class CPaper;
class CPrintDatablock;
class CPrintPrompter;
class CPrinterAccess;
class CQRVInterface;
class CRMComm;
class CWorkspaceWindow;
class QPagedPaintDevice;
class QPainter;
struct SPrinterSettings;

class CWorkspace : public CPrintDocumentOwner {
public:
    static constexpr DWORD kFormatVersion = 20;
    static constexpr DWORD kNamesFrom = 18;
    static constexpr DWORD kPaperCodeFrom = 17;
    static constexpr DWORD kLandscapeFrom = 12;
    static constexpr DWORD kSharedObjectsFrom = 11;
    static constexpr DWORD kFourthDefaultFrom = 10;
    static constexpr DWORD kDefaultsFrom = 9;

    // The printers are those of the paper (none: the system's); the client's module gives the
    // file services unless SetFileServices names others.
    CWorkspace(CRMComm* client, CWorkspaceWindow* window, CQRVInterface* look,
               CPrinterAccess* printers = nullptr);
    ~CWorkspace() override;
    CWorkspace(const CWorkspace&) = delete;
    CWorkspace& operator=(const CWorkspace&) = delete;

    void SetFileServices(CFileServices* files) { m_files = files; }
    CFileServices* GetFileServices() const { return m_files; }
    void SetPrompter(CPrintPrompter* prompter) { m_prompter = prompter; }

    // Adds the first page (none is shown yet) and makes the program folder's "Pictures" and
    // "Documents" folders.
    void Init();
    // An empty document with one page, after asking to save a modified one.
    void NewDocument();
    // Reads an arrived template: main 1 makes it the document (and asks for its header and
    // footer templates), main 0 merges a header or footer template's objects. False when the
    // template was refused (the document is unchanged) or stopped at an unknown type code.
    bool LoadDocument(CPrintDocument* document, int main);
    // Saves the document under its name and its header and footer templates under theirs, when
    // the window says it was modified.
    void SaveSequence();
    // Writes the header (0) or footer (1) template under the name.
    void SaveSectionTemplate(int section, const std::string& name);
    // The stored form: the document's own template (section 2, with the names) or a header or
    // footer template (section 0 or 1, names empty).
    void WriteTemplate(CPrintDatablock& block, int section) const;

    void OnPrintDocumentReceived(CPrintDocument* document) override;
    void OnPrintDocumentFailed(CPrintDocument* document) override;

    // Pages.
    CResultScreen* AddScreen();
    void DeleteScreen();
    int GetNewScreenID() const;
    void ResetIndexes();
    void CheckForNewPage();
    void CheckForEmptyPage();
    void ShowFirst();
    void ShowNext();
    void ShowPrevious();
    void ShowLast();
    BOOL IsFirstScreen() const;
    BOOL IsLastScreen() const;
    // "lgLabel_Screen" with the position of the page shown and the page count.
    std::string GetPageIndex() const;
    int GetNoOfPages() const { return static_cast<int>(m_pages.size()); }
    // The paper and the page shown; nothing without a page shown.
    void OnDraw(QPainter* dc, const QRect& area);

    // Every object's font, shared objects first.
    void SetFont(const SLogFont& font);
    // x += trunc(x × horizontal), y += trunc(y × vertical) for every object.
    void CorrectPositions(float horizontal, float vertical);
    // Makes the object a shared object (page number 0, at the head).
    void AddDrawObject(std::unique_ptr<CDrawObject> object);
    void ClearHeaderItems();
    void ClearFooterItems();
    // New header and footer templates by name: both sections' objects are dropped and each
    // named template is fetched (a name not of the kept form is told and dropped; an empty one
    // leaves its section empty). The window counts the document as modified.
    void ReplaceHeaderFooter(const std::string& header, const std::string& footer);
    BOOL IsWaitingForHeaderFooter() const { return m_pending != 0; }
    // Binds every shared object that is no copy and has no view to the print parameters.
    void AssignParameters();
    // Every shared table of "lgView_MergeResults" or "lgView_Competitors" that is no copy shows
    // the list's view instead of its own, and with `useCurrentColumns` also the list's columns;
    // other objects stay. Nothing without a view.
    void AssignView(const SPrintList& list, int useCurrentColumns);
    // The same tables, bound to views of their own (a list's selection printed), sort their rows
    // as the list does, so that the selection prints in the list's order.
    void SortLikeList(const SPrintList& list);
    // Prints the whole document as many times as its copies (pages 1, 2, 3, 1, 2, 3 for two
    // copies of three pages; none for 0 copies) on the named printer, or into the PDF file the settings name,
    // in the paper's size and orientation; the progress hears (page printed, pages in all) before each page.
    // A printer that is not there, a job or page that cannot start or a job that cannot end is told to the
    // operator and gives false.
    bool Print(const SPrinterSettings& settings);
    // The same on a paged device the caller has made.
    bool PrintOn(QPagedPaintDevice& device);
    // The captions of the table columns whose values the paper leaves too narrow, so that they
    // print shortened (CTable::CutOnPaper), each once, shared objects first.
    std::vector<std::string> CutOnPaper() const;
    // The name a print-out goes by (the PDF's title, the printer queue's job): the report's title
    // as printed, that is the text of the topmost text object of the document's own objects, or,
    // without one, the template's file name without its folder and extension; followed by what it
    // is printed for when the request names it ("ReportSubject": "Race Results of Winter Cup
    // 2026 - Final").
    std::string GetReportTitle() const;
    using PrintProgress = std::function<void(int page, int pages)>;
    void SetPrintProgress(PrintProgress progress) { m_progress = std::move(progress); }

    // A header or footer name as kept: from "Documents" on, in the form
    // "Documents\<folder>\<file>"; empty when it has no such form or holds "..", a drive or a
    // rooted path.
    static std::string TemplatePath(const std::string& name);

    void SetPrintJob(const CPrintJob& job) { m_printJob = job; }
    CPrintJob GetPrintJob() const { return m_printJob; }
    CParameters& GetPrintParameters() { return m_parameters; }
    // Header and footer templates are shared by many reports: a save writes one only when the
    // operator changed its objects. Their state is kept when they arrive and after a save (binding
    // the tables to their views leaves their records); NoteSectionEdits, called when editing ends
    // and by a save, marks each whose objects differ from that state as edited until the next save.
    void KeepArrivedSections();
    void NoteSectionEdits();
    // Whether the document or its header or footer objects differ from what was read or last
    // saved: closing asks to save only then, so opening the editor, binding and an unchanged
    // column editor ask nothing.
    bool HasChanges() const;
    void SetDocumentFont(const SLogFont& font) {
        m_font = font;
        m_fontChosen = 1;
    }

    CPaper& GetPaper() { return *m_paper; }
    const CPaper& GetPaper() const { return *m_paper; }
    CResultScreen* GetCurrentScreen() const { return m_current; }
    const std::list<std::unique_ptr<CResultScreen>>& GetPages() const { return m_pages; }
    CDrawObjectList& GetSharedObjects() { return m_shared; }
    const std::string& GetDocumentName() const { return m_documentName; }
    void SetDocumentName(const std::string& name) { m_documentName = name; }
    const std::string& GetHeaderName() const { return m_headerName; }
    const std::string& GetFooterName() const { return m_footerName; }
    void SetHeaderName(const std::string& name) { m_headerName = name; }
    void SetFooterName(const std::string& name) { m_footerName = name; }
    const std::string& GetLocalFolder() const { return m_localFolder; }
    DWORD GetConnectionDefault(int index) const { return m_defaults[index]; }
    int GetFourthConnectionDefault() const { return m_fourthDefault; }
    void SetConnectionDefaults(DWORD first, DWORD second, DWORD third, int fourth);
    int GetCopies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = copies; }

private:
    struct SReading;

    CPrintPrompter& Prompter() const;
    void AskBeforeReplacing();
    void RemoveEverything();
    void RemoveSection(int section);
    std::unique_ptr<CResultScreen> MakeScreen();
    // Reads the template into `reading`; false when it stopped at a type code that names no
    // object (`reading` says which). A short or malformed template throws.
    bool ReadTemplate(CPrintDatablock& block, int main, SReading& reading);
    void FetchTemplate(const std::string& name);
    void Repaint();
    void SaveTemplate(int section, const std::string& name);
    // The header's or footer's objects as they would be stored; what arrived (or was last saved)
    // is kept to tell whether the operator changed them.
    std::string SectionRecord(int section) const;
    // The document's own template as a save would write it.
    std::string DocumentRecord() const;

    CRMComm* m_client;
    CWorkspaceWindow* m_window;
    CQRVInterface* m_look;
    std::unique_ptr<CFileServices> m_ownFiles;
    CFileServices* m_files = nullptr;
    CPrintPrompter* m_prompter = nullptr;
    std::string m_localFolder;
    std::unique_ptr<CFancyBorder> m_border;
    CResultScreen* m_current = nullptr;
    int m_pending = 0;
    std::unique_ptr<CPaper> m_paper;
    std::string m_documentName;
    std::string m_headerName;
    std::string m_footerName;
    CParameters m_parameters;
    CPrintJob m_printJob;
    DWORD m_defaults[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int m_fourthDefault = 0;
    std::list<std::unique_ptr<CResultScreen>> m_pages;
    CDrawObjectList m_shared;
    int m_copies = 1;
    int m_fontChosen = 0;
    SLogFont m_font;
    PrintProgress m_progress;
    // The header and footer templates asked for and not yet arrived.
    std::vector<std::unique_ptr<CPrintDocument>> m_fetches;
    // SectionRecord of the header and of the footer as last kept, and whether either was
    // edited since the last save.
    std::string m_arrivedDocument;
    std::string m_arrivedHeader;
    std::string m_arrivedFooter;
    bool m_headerEdited = false;
    bool m_footerEdited = false;
};
