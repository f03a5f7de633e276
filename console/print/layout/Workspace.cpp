/*
 * Holds a print template in memory as a list of objects shared by its pages plus a list of pages,
 * and loads, edits, saves and prints it. A load is parsed into an SReading first and replaces the
 * open document only once parsing has ended without an exception. Header and footer templates are
 * then fetched by name, arrive through callbacks, and have their shared objects merged into the
 * same list under their own section. Byte records taken at load and save serve as baselines for
 * telling whether something was edited. Printing draws the pages onto a PDF writer or a printer
 * through one common routine.
 */
#include "console/print/layout/Workspace.h"

#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/FileServices.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "console/print/layout/DrawObject.h"
#include "console/print/layout/FancyBorder.h"
#include "console/print/layout/LayoutObjects.h"
#include "console/print/layout/Paper.h"
#include "console/print/layout/PrintDatablock.h"
#include "console/print/layout/PrintPrompter.h"
#include "console/print/layout/Table.h"
#include "console/print/layout/Text.h"
#include "console/print/layout/WorkspaceWindow.h"
#include "controls/TextCodec.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// The pointers do not own anything. They stay valid when the list is spliced into another one,
// since splicing relinks nodes and leaves the objects where they are; LoadDocument relies on this
// to reach the objects it has just merged.
std::vector<CDrawObject*> Raw(const CDrawObjectList& objects) {
    std::vector<CDrawObject*> raw;
    for (const auto& object : objects)
        raw.push_back(object.get());
    return raw;
}

constexpr const char* kDocumentsName = "Documents";
// The least a stored record takes: an object's common record (seven ints) and a page record
// (id, name length, colour, display time, count, screen value D).
constexpr DWORD kObjectRecordMinimum = 7 * 4;
// Both minimums go to CheckCount together with the count read. A claimed count of 10 objects, for
// instance, stands for at least 10 * 28 = 280 bytes, and 10 pages for at least 10 * 21 = 210.
constexpr DWORD kPageRecordMinimum = 5 * 4 + 1;

// (now - stored) / stored in single precision; a stored size of 0 moves nothing.
float ChangeFactor(int now, int stored) {
    // Guards the division below. As an example, a stored width of 200 on paper now 210 wide gives
    // 10 / 200 = 0.05, and an unchanged width gives 0.
    if (stored == 0)
        return 0.0F;
    return static_cast<float>(now - stored) / static_cast<float>(stored);
}

// Tests one folder or file name, not a whole path. A backslash is not looked for here, because
// TemplatePath has already split the path at its backslashes.
bool IsSafeComponent(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find_first_of(":/") == std::string::npos;
}

}  // namespace

// What one template gave before it becomes (a part of) the document.
struct CWorkspace::SReading {
    // The initial values below are what a template too old to store a field ends up with, for
    // example A4 portrait when neither orientation nor paper code is in the data.
    DWORD version = 0;
    std::string header;
    std::string footer;
    int width = 0;
    int height = 0;
    int landscape = 0;
    std::int16_t paperCode = CPaper::kA4;
    // Set from the format version, not from the values read. LoadDocument also uses it to decide
    // whether the header and footer templates are fetched at once.
    bool withDefaults = false;
    DWORD defaults[3] = {0, 0, 0};
    bool withFourth = false;
    int fourth = 0;
    CDrawObjectList shared;
    // Both lists are filled at the front, so they hold the stored records in reverse order.
    // Whatever is not spliced out is destroyed with the reading.
    std::list<std::unique_ptr<CResultScreen>> pages;
    // The record being read (1-based): a shared object, else a page; 0 before the first.
    int sharedObject = 0;
    int page = 0;
    // The page count after the shared objects is being read.
    bool pageCount = false;
    // The objects read so far, shared and on pages.
    long long objects = 0;
    // Why the reading stopped at a type code that names no object; empty when it did not.
    std::string unknownType;
};

namespace {

// What a refusal says of the record it stopped at and why, in the operator's language.
std::string DamagedRecordText(int sharedObject, int page, bool pageCount, const std::string& why) {
    // The order of these tests matters, because sharedObject keeps its last value after the shared
    // objects are done. With five shared objects and a failure on page 2, sharedObject is still 5,
    // and testing it first would blame the wrong record.
    if (page > 0)
        return CProgramContext::Translate("lgMsgError_Template_Damaged_Page", page, why.c_str());
    if (pageCount)
        return CProgramContext::Translate("lgMsgError_Template_Damaged_Page_Count", sharedObject,
                                          why.c_str());
    if (sharedObject > 0)
        return CProgramContext::Translate("lgMsgError_Template_Damaged_Object", sharedObject, why.c_str());
    return CProgramContext::Translate("lgMsgError_Template_Damaged_Start", why.c_str());
}

}  // namespace

CWorkspace::CWorkspace(CRMComm* client, CWorkspaceWindow* window, CQRVInterface* look,
                       CPrinterAccess* printers)
    : m_client(client),
      m_window(window),
      m_look(look),
      m_border(std::make_unique<CFancyBorder>()),
      m_paper(std::make_unique<CPaper>(printers)) {
    // m_ownFiles owns the service and m_files is the plain pointer the other methods use. Both
    // FetchTemplate and SaveTemplate test that pointer before using it.
    if (m_client != nullptr) {
        m_ownFiles = std::make_unique<CRMCommFileServices>(*m_client);
        m_files = m_ownFiles.get();
    }
}

// The work runs inside QRVRunOutermost with a reporter, since an exception that left a destructor
// would end the program. Running fetches are dropped first because they hold this object as their
// receiver, and shared objects are disconnected before they are destroyed.
CWorkspace::~CWorkspace() {
    QRVRunOutermost(
        "CWorkspace::~CWorkspace()",
        [this] {
            m_fetches.clear();
            m_current = nullptr;
            for (auto& object : m_shared)
                object->OnDisconnect();
            m_shared.clear();
            m_pages.clear();
        },
        ReportTo("The template document"));
}

// Falls back to message boxes when no prompter is set, so callers can use the reference without a
// null test.
CPrintPrompter& CWorkspace::Prompter() const {
    return m_prompter != nullptr ? *m_prompter : CPrintPrompter::MessageBoxes();
}

void CWorkspace::SetConnectionDefaults(DWORD first, DWORD second, DWORD third, int fourth) {
    m_defaults[0] = first;
    m_defaults[1] = second;
    m_defaults[2] = third;
    m_fourthDefault = fourth;
}

// Gives the document its first page and sets m_localFolder. Joining the folder with an empty name
// leaves a separator at the end of the path, so a file name can be appended directly.
void CWorkspace::Init() {
    QRV_TRY {
        AddScreen();
        std::filesystem::path folder = CProgramContext::GetProgramFolder();
        m_localFolder = (folder / "").string();
        for (const char* name : {"Pictures", kDocumentsName}) {
            std::error_code ignored;  // an existing folder stays; a missing one fails where it is used
            std::filesystem::create_directories(folder / name, ignored);
        }
    }
    QRV_CATCH("CWorkspace::Init()")
}

void CWorkspace::Repaint() {
    if (m_window != nullptr)
        m_window->RepaintWindow();
}

// HasChanges stands last in the test because it serialises the whole document to compare it; the
// cheaper conditions rule out most of that work. A window marked as modified is therefore not
// enough for the question: the content must really differ from the baselines, and there must be at
// least one shared object.
void CWorkspace::AskBeforeReplacing() {
    if (m_window == nullptr || !m_window->IsDocumentModified() || m_shared.empty() || !HasChanges())
        return;
    if (Prompter().Ask(CProgramContext::Translate("lgMsgGeneral_Save_Template_Modification")))
        SaveSequence();
}

// m_current points into m_pages without owning the page, so it is cleared before the pages go. The
// section baselines and edit flags are reset as well, or the next document would be compared with
// the header and footer of the previous one.
void CWorkspace::RemoveEverything() {
    m_current = nullptr;
    for (auto& object : m_shared)
        object->OnDisconnect();
    m_shared.clear();
    m_pages.clear();
    // Templates asked for by the document being replaced are no longer wanted.
    m_fetches.clear();
    m_pending = 0;
    m_arrivedHeader.clear();
    m_arrivedFooter.clear();
    m_headerEdited = m_footerEdited = false;
}

void CWorkspace::NewDocument() {
    QRV_TRY {
        m_current = nullptr;
        if (m_window != nullptr)
            m_window->RemoveAllSelItems();
        AskBeforeReplacing();
        RemoveEverything();
        m_current = AddScreen();
        m_arrivedDocument = DocumentRecord();
        Repaint();
        if (m_window != nullptr)
            m_window->SetDocumentModified(false);
    }
    QRV_CATCH("CWorkspace::NewDocument()")
}

// The page receives a pointer to m_shared itself and a callback on this workspace, so it must not
// outlive either. This also holds for pages built during a load: they refer to the workspace's
// list from the start, not to the list in the reading.
std::unique_ptr<CResultScreen> CWorkspace::MakeScreen() {
    auto screen = std::make_unique<CResultScreen>(m_client, m_window, m_look, m_paper.get());
    screen->SetSharedObjects(&m_shared);
    screen->SetPageCounter([this] { return GetNoOfPages(); });
    return screen;
}

// Parses the block into the reading and leaves the workspace's lists alone. Fields are taken in
// the order WriteTemplate puts them, with later fields read only from the version that introduced
// them. Returns false at a type code that names no object, with the earlier records kept in the
// reading; the checks and stream reads may throw instead. The progress fields are updated before
// each step so that the caller can name the failing record.
bool CWorkspace::ReadTemplate(CPrintDatablock& block, int main, SReading& reading) {
    block >> reading.version;
    DWORD version = reading.version;
    if (version >= kNamesFrom)
        block >> reading.header >> reading.footer;
    block >> reading.width >> reading.height;
    // The stored paper scales every position read (ChangeFactor): checked before that.
    CPrintDatablock::CheckMeasure({reading.width, reading.height}, "paper size");
    if (version >= kLandscapeFrom)
        block >> reading.landscape;
    if (version >= kPaperCodeFrom)
        block >> reading.paperCode;
    if (version >= kDefaultsFrom) {
        reading.withDefaults = true;
        block >> reading.defaults[0] >> reading.defaults[1] >> reading.defaults[2];
        if (version >= kFourthDefaultFrom) {
            reading.withFourth = true;
            block >> reading.fourth;
        }
    }
    if (version >= kSharedObjectsFrom) {
        int section = CDrawObject::kSectionDocument;
        // Needs m_documentName to hold the name of the template being read, which LoadDocument
        // arranges. If header and footer have the same name, the header is matched first and the
        // objects go to the header section.
        if (!main && !m_documentName.empty()) {
            // The document's name here is the template's: the section follows the name.
            if (m_documentName == m_headerName)
                section = CDrawObject::kSectionHeader;
            else if (m_documentName == m_footerName)
                section = CDrawObject::kSectionFooter;
        }
        int count = 0;
        block >> count;
        // The count is checked before the loop creates objects from it, so a damaged number is
        // refused at this point and not after a long run of allocations.
        block.CheckCount(count, kObjectRecordMinimum, "object count");
        CResultScreen::CheckObjectCount(0, count);
        reading.objects = count;
        for (int i = 0; i < count; ++i) {
            reading.sharedObject = i + 1;
            int type = 0;
            block >> type;
            std::unique_ptr<CDrawObject> object =
                CreateLayoutObject(CDrawObject::StoredType(type), m_client, m_window, section, m_localFolder);
            // Without an object there is nothing that knows how long the record is, so the data
            // after it cannot be read either and the reading ends here.
            if (object == nullptr) {
                reading.unknownType = CProgramContext::Translate("lgMsgError_Template_Unknown_Type", type);
                return false;
            }
            object->SetBorder(m_border.get());
            object->MakeControls();
            object->Serialize(block, version, 0);
            object->SetPageNumber(0);
            object->UpdateRect();
            FinishReadObject(*object);
            // Inserting at the front reverses the stored order: records A, B, C become the list C,
            // B, A. WriteTemplate walks the list backwards and so stores A, B, C again.
            reading.shared.push_front(std::move(object));
        }
    }
    int pages = 0;
    // A count that the bytes after it cannot hold is the count's fault, not the last object's.
    reading.pageCount = true;
    block >> pages;
    block.CheckCount(pages, kPageRecordMinimum, "page count");
    reading.pageCount = false;
    for (int i = 0; i < pages; ++i) {
        reading.page = i + 1;
        std::unique_ptr<CResultScreen> page = MakeScreen();
        page->SetPictureFolder(m_localFolder);
        // Pages of a main document get the defaults read from that document; the workspace's own
        // values are not yet replaced at this point, so they cannot be used for it. Otherwise, as
        // for older formats and header or footer templates, the workspace's current defaults
        // apply.
        if (main && reading.withDefaults)
            page->SetConnectionDefaults(reading.defaults[0], reading.defaults[1], reading.defaults[2],
                                        reading.withFourth ? reading.fourth : m_fourthDefault);
        else
            page->SetConnectionDefaults(m_defaults[0], m_defaults[1], m_defaults[2], m_fourthDefault);
        // This number counts from 0 in stored order and is provisional: for a main document
        // ResetIndexes later numbers the pages from 1 in list order.
        page->SetPageNumber(i);
        bool complete = page->Serialize(block, version, 0) != 0;
        // Each page is bounded by itself; together with the others they are bounded here.
        CResultScreen::CheckObjectCount(reading.objects, page->GetObjectCount());
        reading.objects += page->GetObjectCount();
        if (!complete)
            reading.unknownType =
                CProgramContext::Translate("lgMsgError_Template_Unknown_Type_On_Page",
                                           page->GetObjectCount() + 1, page->GetUnknownType());
        // An incomplete page is kept too, with the objects read before the unknown type. That is
        // why the page is stored before the reading is abandoned.
        reading.pages.push_front(std::move(page));
        if (!complete)
            return false;
    }
    return true;
}

// With main set, replaces the open document; otherwise merges the shared objects of a header or
// footer template into it, while pages in such a template are read but not kept. If reading
// throws, the operator is told and the open document stays. An unknown type code is milder: the
// part read so far is taken over, the operator is told, and the result is still false.
bool CWorkspace::LoadDocument(CPrintDocument* document, int main) {
    QRV_TRY {
        if (document == nullptr)
            return false;
        std::string name = document->GetName();
        if (main) {
            // Comes before the reading, while the old document is still whole and can be saved.
            AskBeforeReplacing();
            if (m_window != nullptr)
                m_window->RemoveAllSelItems();
        }
        CPrintDatablock& block = document->GetBlock();
        block.SetPosition(0);
        SReading reading;
        bool complete = false;
        std::string keptName = m_documentName;
        if (!main)
            m_documentName = name;
        try {
            complete = ReadTemplate(block, main, reading);
        } catch (CQRVException* refused) {
            // The exception is thrown as a pointer, so this handler has to take ownership and free
            // it.
            std::unique_ptr<CQRVException> owned(refused);
            // The name was switched only so that ReadTemplate could work out the section. It is
            // put back on this path as well as after a successful read, or a later save would go
            // to the template's name.
            if (!main)
                m_documentName = keptName;
            std::string why = refused->GetReason();
            // An exception without a reason is described by the first entry of its trace instead,
            // provided there is one.
            if (why.empty() && !refused->GetTrace().empty())
                why = refused->GetTrace().front();
            Prompter().Tell(CProgramContext::Translate("lgMsgError_Unable_Open_File") + "\n" + name + "\n" +
                            DamagedRecordText(reading.sharedObject, reading.page, reading.pageCount, why));
            return false;
        }
        if (!main) {
            m_documentName = keptName;
            // Objects read are put at the head one by one: the template's last object ends in front.
            std::vector<CDrawObject*> read = Raw(reading.shared);
            // The list of pointers is taken before this call because splicing empties
            // reading.shared.
            m_shared.splice(m_shared.begin(), reading.shared);
            for (CDrawObject* object : read)
                PlaceReadObject(*object);
        } else {
            // Reached only after the reading has ended without an exception, so a refused file
            // does not cost the operator the open document.
            RemoveEverything();
            m_documentName = name;
            m_headerName.clear();
            m_footerName.clear();
            std::int16_t orientation = reading.landscape != 0 ? CPaper::kLandscape : CPaper::kPortrait;
            m_paper->SetOrientation(orientation, reading.paperCode);
            // The stored size is compared with the size the paper has after SetOrientation, so the
            // orientation must be set first. Objects are then moved by the relative difference:
            // with 200 stored and 210 now, the horizontal factor is 0.05.
            float horizontal = ChangeFactor(m_paper->GetWidth(), reading.width);
            float vertical = ChangeFactor(m_paper->GetHeight(), reading.height);
            if (reading.withDefaults) {
                m_defaults[0] = reading.defaults[0];
                m_defaults[1] = reading.defaults[1];
                m_defaults[2] = reading.defaults[2];
                if (reading.withFourth)
                    m_fourthDefault = reading.fourth;
            }
            std::vector<CDrawObject*> read = Raw(reading.shared);
            // Collects the page objects while the pages are still in the reading, so that shared
            // and page objects are placed in one pass after the positions have been corrected.
            for (const auto& page : reading.pages) {
                for (const auto& object : page->GetObjects())
                    read.push_back(object.get());
            }
            m_shared.splice(m_shared.begin(), reading.shared);
            m_pages.splice(m_pages.begin(), reading.pages);
            CorrectPositions(horizontal, vertical);
            for (CDrawObject* object : read)
                PlaceReadObject(*object);
            // A template may hold no pages at all, since WriteTemplate leaves out empty ones. The
            // lines that follow take the front page and need at least one.
            if (m_pages.empty())
                AddScreen();
            ResetIndexes();
            m_current = m_pages.front().get();
            for (auto [stored, kept] :
                 {std::pair{&reading.header, &m_headerName}, {&reading.footer, &m_footerName}}) {
                // A missing name is normal and passes silently. A name that TemplatePath refuses
                // is reported with its stored text, and the kept name stays empty so that nothing
                // is fetched or saved under it.
                if (stored->empty())
                    continue;
                *kept = TemplatePath(*stored);
                if (kept->empty())
                    Prompter().Tell(CProgramContext::Translate("lgMsgError_Unable_Open_File") + "\n" +
                                    *stored);
            }
            if (reading.withDefaults) {
                // Fetching starts only when both names are settled, because an arriving template
                // finds its section by comparing its name with them.
                for (const std::string* wanted : {&m_headerName, &m_footerName}) {
                    if (!wanted->empty())
                        FetchTemplate(*wanted);
                }
            }
            // The record contains the header and footer names, so it is taken after they are set.
            // Objects of the header and footer sections are not in it, so templates that arrive
            // later do not by themselves make the document look edited.
            m_arrivedDocument = DocumentRecord();
            Repaint();
            if (m_window != nullptr) {
                m_window->SetDocumentModified(false);
                m_window->SetDocumentTitle(ToQString(m_documentName));
            }
        }
        // What was read before the unknown type code stays; the refusal names where it stopped.
        if (!complete)
            Prompter().Tell(
                CProgramContext::Translate("lgMsgError_Unable_Open_File") + "\n" + name + "\n" +
                DamagedRecordText(reading.sharedObject, reading.page, false, reading.unknownType));
        return complete;
    }
    QRV_CATCH("CWorkspace::LoadDocument()")
}

// Cuts a stored name down to the part from the last "Documents" on, or returns an empty string if
// that part does not have the expected form. For example, C:\App\Documents\Reports\a.tpl becomes
// Documents\Reports\a.tpl, while Documents\a.tpl is refused for want of a folder. Because the last
// occurrence counts, a file name that itself contains "Documents" is refused too.
std::string CWorkspace::TemplatePath(const std::string& name) {
    std::size_t at = name.rfind(kDocumentsName);
    if (at == std::string::npos)
        return {};
    std::string path = name.substr(at);
    // Documents\<folder>\<file>, nothing more.
    std::size_t first = path.find('\\');
    std::size_t second = first == std::string::npos ? first : path.find('\\', first + 1);
    // Requiring the first backslash right after the nine letters of "Documents" rules out folders
    // that merely begin with that word, such as DocumentsOld.
    if (first != std::string::npos && second != std::string::npos &&
        path.find('\\', second + 1) == std::string::npos && first == std::string(kDocumentsName).size() &&
        IsSafeComponent(path.substr(first + 1, second - first - 1)) &&
        IsSafeComponent(path.substr(second + 1)))
        return path;
    return {};
}

// Removes the present header and footer objects at once; the new ones appear when their templates
// arrive. An empty name simply leaves that section without a template.
void CWorkspace::ReplaceHeaderFooter(const std::string& header, const std::string& footer) {
    QRV_TRY {
        ClearHeaderItems();
        ClearFooterItems();
        for (auto [given, kept] : {std::pair{&header, &m_headerName}, {&footer, &m_footerName}}) {
            *kept = given->empty() ? std::string() : TemplatePath(*given);
            if (!given->empty() && kept->empty())
                Prompter().Tell(CProgramContext::Translate("lgMsgError_Unable_Open_File") + "\n" + *given);
            if (!kept->empty())
                FetchTemplate(*kept);
        }
        if (m_window != nullptr)
            m_window->SetDocumentModified(true);
        Repaint();
    }
    QRV_CATCH("CWorkspace::ReplaceHeaderFooter()")
}

void CWorkspace::FetchTemplate(const std::string& name) {
    if (m_files == nullptr)
        return;
    auto fetch = std::make_unique<CPrintDocument>();
    CPrintDocument* started = fetch.get();
    // The fetch is registered and counted before reading starts, so that the callbacks find it in
    // m_fetches even if one comes before ReadFile returns.
    m_fetches.push_back(std::move(fetch));
    ++m_pending;
    started->Initialize(m_files, this, m_prompter);
    started->ReadFile(name);
}

// Merges an arrived template. The parameters, and the font if one was chosen, are then applied
// again because the new objects have not had them yet. The section baselines are taken last, so
// that neither the arrival nor these adjustments count as an edit by the operator.
void CWorkspace::OnPrintDocumentReceived(CPrintDocument* document) {
    QRV_TRY {
        auto fetch =
            std::find_if(m_fetches.begin(), m_fetches.end(), [&](auto& f) { return f.get() == document; });
        std::unique_ptr<CPrintDocument> owned;
        if (fetch != m_fetches.end()) {
            // The document must stay alive until LoadDocument has read its block, so ownership
            // moves out of the list before the entry is erased.
            owned = std::move(*fetch);
            m_fetches.erase(fetch);
            --m_pending;
        } else {
            // A document that is not among the fetches is owned from here on as well, so the
            // sender must not delete it after this call.
            owned.reset(document);
        }
        LoadDocument(document, 0);
        owned.reset();
        AssignParameters();
        if (m_fontChosen)
            SetFont(m_font);
        KeepArrivedSections();
        Repaint();
    }
    QRV_CATCH("CWorkspace::OnPrintDocumentReceived()")
}

void CWorkspace::OnPrintDocumentFailed(CPrintDocument* document) {
    QRV_TRY {
        auto fetch =
            std::find_if(m_fetches.begin(), m_fetches.end(), [&](auto& f) { return f.get() == document; });
        if (fetch != m_fetches.end()) {
            m_fetches.erase(fetch);
            --m_pending;
        } else {
            // As on arrival, the callback takes over a document that is not in the list.
            delete document;
        }
    }
    QRV_CATCH("CWorkspace::OnPrintDocumentFailed()")
}

// Writes the layout that ReadTemplate reads, field by field in the same order, so a change here
// needs its counterpart there and a new version step. The template of a single section is written
// with empty header and footer names, which keeps it from referring to further templates.
void CWorkspace::WriteTemplate(CPrintDatablock& block, int section) const {
    QRV_TRY {
        bool own = section == CDrawObject::kSectionDocument;
        block << kFormatVersion << (own ? m_headerName : std::string())
              << (own ? m_footerName : std::string());
        block << m_paper->GetWidth() << m_paper->GetHeight()
              << (m_paper->GetOrientation() == CPaper::kLandscape ? 1 : 0) << m_paper->GetPaperCode();
        block << m_defaults[0] << m_defaults[1] << m_defaults[2] << m_fourthDefault;
        auto stored = [&](const auto& object) {
            // The same test feeds the count and the loop below. If the two differed, a reader
            // would take the wrong number of records and misread what follows. Copies are left out
            // of both.
            return object->GetSection() == section && !object->IsCopy();
        };
        block << static_cast<int>(std::count_if(m_shared.begin(), m_shared.end(), stored));
        for (auto it = m_shared.rbegin(); it != m_shared.rend(); ++it) {
            if (stored(*it))
                (*it)->Serialize(block, kFormatVersion, 1);
        }
        auto filled = [](const auto& page) { return page->GetObjectCount() > 0; };
        block << static_cast<int>(std::count_if(m_pages.begin(), m_pages.end(), filled));
        for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
            // Empty pages are skipped, in the count as well. The backward walk matches the
            // reading, which inserts at the front, so the page order survives a save and a load.
            if (filled(*it))
                (*it)->Serialize(block, kFormatVersion, 1);
        }
    }
    QRV_CATCH("CWorkspace::WriteTemplate()")
}

// Unlike FetchTemplate, which does nothing without a file service, saving throws, so that a save
// that cannot happen does not pass for a finished one.
void CWorkspace::SaveTemplate(int section, const std::string& name) {
    if (m_files == nullptr)
        ThrowQRVException("No file service");
    auto* document = new CPrintDocument();
    try {
        document->Initialize(m_files, nullptr, m_prompter);
        WriteTemplate(document->GetBlock(), section);
        document->WriteFileToServer(name);
    } catch (...) {
        // Frees the document when preparing or sending it throws; the exception then goes on to
        // the caller.
        delete document;
        throw;
    }
}

// Does nothing unless the window is marked as modified. After the writes the flags are cleared and
// the baselines taken anew, so that the next comparison starts from what was just saved.
void CWorkspace::SaveSequence() {
    QRV_TRY {
        if (m_window == nullptr || !m_window->IsDocumentModified())
            return;
        SaveTemplate(CDrawObject::kSectionDocument, m_documentName);
        // The header and footer objects are edited with the document, but their templates are
        // shared by many reports: each is written, under a name it has, only when it was changed.
        NoteSectionEdits();
        if (!m_headerName.empty() && m_headerEdited)
            SaveSectionTemplate(CDrawObject::kSectionHeader, m_headerName);
        if (!m_footerName.empty() && m_footerEdited)
            SaveSectionTemplate(CDrawObject::kSectionFooter, m_footerName);
        m_headerEdited = m_footerEdited = false;
        KeepArrivedSections();
        m_arrivedDocument = DocumentRecord();
        m_window->SetDocumentModified(false);
    }
    QRV_CATCH("CWorkspace::SaveSequence()")
}

// Serialises the objects of one section into a byte string that serves purely for comparison. The
// length is passed explicitly because the bytes may contain zeros, which would otherwise end the
// string early.
std::string CWorkspace::SectionRecord(int section) const {
    QRV_TRY {
        CPrintDatablock block;
        for (auto it = m_shared.rbegin(); it != m_shared.rend(); ++it)
            if ((*it)->GetSection() == section && !(*it)->IsCopy())
                (*it)->Serialize(block, kFormatVersion, 1);
        return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetDataLength());
    }
    QRV_CATCH("CWorkspace::SectionRecord()")
}

std::string CWorkspace::DocumentRecord() const {
    QRV_TRY {
        CPrintDatablock block;
        WriteTemplate(block, CDrawObject::kSectionDocument);
        return std::string(reinterpret_cast<const char*>(block.GetData()), block.GetDataLength());
    }
    QRV_CATCH("CWorkspace::DocumentRecord()")
}

// Compares three records with their baselines. The edit flags are tested first, which saves the
// serialising when an edit has already been noted.
bool CWorkspace::HasChanges() const {
    QRV_TRY {
        return m_headerEdited || m_footerEdited || DocumentRecord() != m_arrivedDocument ||
               SectionRecord(CDrawObject::kSectionHeader) != m_arrivedHeader ||
               SectionRecord(CDrawObject::kSectionFooter) != m_arrivedFooter;
    }
    QRV_CATCH("CWorkspace::HasChanges()")
}

void CWorkspace::KeepArrivedSections() {
    m_arrivedHeader = SectionRecord(CDrawObject::kSectionHeader);
    m_arrivedFooter = SectionRecord(CDrawObject::kSectionFooter);
}

// The flags are only ever raised here: once a section is marked, it stays marked even if its
// record matches the baseline again, until a save or RemoveEverything clears it.
void CWorkspace::NoteSectionEdits() {
    m_headerEdited = m_headerEdited || SectionRecord(CDrawObject::kSectionHeader) != m_arrivedHeader;
    m_footerEdited = m_footerEdited || SectionRecord(CDrawObject::kSectionFooter) != m_arrivedFooter;
}

void CWorkspace::SaveSectionTemplate(int section, const std::string& name) {
    QRV_TRY {
        std::string path = TemplatePath(name);
        if (path.empty()) {
            Prompter().Tell(CProgramContext::Translate("lgMsgError_Unable_Open_File") + "\n" + name);
            return;
        }
        SaveTemplate(section, path);
    }
    QRV_CATCH("CWorkspace::SaveSectionTemplate()")
}

// The page is appended before the pages are counted, so the count includes it and the first page
// is number 1. The returned pointer stays owned by m_pages. The current page is not changed;
// callers that want to show the new page set it themselves.
CResultScreen* CWorkspace::AddScreen() {
    QRV_TRY {
        std::unique_ptr<CResultScreen> made = MakeScreen();
        CResultScreen* screen = made.get();
        m_pages.push_back(std::move(made));
        int count = GetNoOfPages();
        screen->SetName(CProgramContext::Translate("lgLabel_Screen") + " " + std::to_string(count));
        screen->SetPageNumber(count);
        screen->SetScreenId(GetNewScreenID());
        Repaint();
        return screen;
    }
    QRV_CATCH("CWorkspace::AddScreen()")
}

int CWorkspace::GetNewScreenID() const {
    int id = 1;
    for (const auto& page : m_pages)
        id = std::max(id, page->GetScreenId());
    return id;
}

// Removes the current page and makes the first one current. A sole page is emptied instead of
// removed, so that there is still a page to show.
void CWorkspace::DeleteScreen() {
    QRV_TRY {
        if (m_window != nullptr)
            m_window->RemoveAllSelItems();
        if (m_pages.size() == 1) {
            m_pages.front()->ClearScreen();
        } else if (m_pages.size() > 1) {
            for (auto it = m_pages.end(); it != m_pages.begin();) {
                --it;
                if (it->get() == m_current) {
                    // The erased iterator is no longer valid, so the loop has to be left right
                    // away.
                    m_pages.erase(it);
                    break;
                }
            }
            m_current = m_pages.front().get();
        }
        Repaint();
        ResetIndexes();
    }
    QRV_CATCH("CWorkspace::DeleteScreen()")
}

void CWorkspace::ResetIndexes() {
    int number = 1;
    for (auto& page : m_pages)
        page->SetPageNumber(number++);
}

// Appends pages until the most demanding shared object has enough. With objects needing 1, 3 and 2
// pages and one page present, two are added for the second object and none for the third.
void CWorkspace::CheckForNewPage() {
    QRV_TRY {
        for (auto it = m_shared.rbegin(); it != m_shared.rend(); ++it) {
            int needed = (*it)->NeedsNoOfPages();
            while (GetNoOfPages() < needed)
                AddScreen();
        }
    }
    QRV_CATCH("CWorkspace::CheckForNewPage()")
}

// The need starts at 1, which also makes the loop end: DeleteScreen merely empties the last page,
// so with a need of 0 the count would never fall far enough. The first round removes the current
// page, later rounds the first page, as DeleteScreen makes that one current.
void CWorkspace::CheckForEmptyPage() {
    QRV_TRY {
        int needed = 1;
        for (auto& object : m_shared)
            needed = std::max(needed, object->NeedsNoOfPages());
        while (GetNoOfPages() > needed)
            DeleteScreen();
    }
    QRV_CATCH("CWorkspace::CheckForEmptyPage()")
}

void CWorkspace::ShowFirst() {
    if (!m_pages.empty())
        m_current = m_pages.front().get();
    if (m_window != nullptr)
        m_window->RemoveAllSelItems();
    Repaint();
}

void CWorkspace::ShowLast() {
    if (!m_pages.empty())
        m_current = m_pages.back().get();
    if (m_window != nullptr)
        m_window->RemoveAllSelItems();
    Repaint();
}

// On the last page, or when the current page is not in the list, the current page stays as it is;
// the selection is dropped all the same.
void CWorkspace::ShowNext() {
    if (m_window != nullptr)
        m_window->RemoveAllSelItems();
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](auto& p) { return p.get() == m_current; });
    if (it != m_pages.end() && std::next(it) != m_pages.end())
        m_current = std::next(it)->get();
    Repaint();
}

void CWorkspace::ShowPrevious() {
    if (m_window != nullptr)
        m_window->RemoveAllSelItems();
    auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](auto& p) { return p.get() == m_current; });
    if (it != m_pages.end() && it != m_pages.begin())
        m_current = std::prev(it)->get();
    Repaint();
}

BOOL CWorkspace::IsFirstScreen() const {
    return !m_pages.empty() && m_pages.front().get() == m_current;
}

BOOL CWorkspace::IsLastScreen() const {
    return !m_pages.empty() && m_pages.back().get() == m_current;
}

std::string CWorkspace::GetPageIndex() const {
    QRV_TRY {
        int position = 1;
        for (const auto& page : m_pages) {
            if (page.get() == m_current)
                break;
            ++position;
        }
        return CProgramContext::Translate("lgLabel_Screen") + " " + std::to_string(position) + "/" +
               std::to_string(GetNoOfPages());
    }
    QRV_CATCH("CWorkspace::GetPageIndex()")
}

// The paper is drawn first so that the page's objects lie on top of it.
void CWorkspace::OnDraw(QPainter* dc, const QRect& area) {
    QRV_TRY {
        if (m_current == nullptr || dc == nullptr)
            return;
        m_paper->Draw(dc);
        m_current->Draw(dc, area, 0);
    }
    QRV_CATCH("CWorkspace::OnDraw()")
}

void CWorkspace::SetFont(const SLogFont& font) {
    QRV_TRY {
        for (auto& object : m_shared)
            object->SetFont(font);
        for (auto& page : m_pages)
            page->SetFont(font);
    }
    QRV_CATCH("CWorkspace::SetFont()")
}

void CWorkspace::CorrectPositions(float horizontal, float vertical) {
    QRV_TRY {
        for (auto& object : m_shared)
            object->AdjustPosition(horizontal, vertical);
        for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
            (*it)->CorrectPositions(horizontal, vertical);
    }
    QRV_CATCH("CWorkspace::CorrectPositions()")
}

// Puts the object at the front of the list, where the last object read from a template also ends
// up, so it is written after the others on saving. Page number 0 is what shared objects are given
// on reading as well.
void CWorkspace::AddDrawObject(std::unique_ptr<CDrawObject> object) {
    QRV_TRY {
        if (object == nullptr)
            return;
        object->SetPageNumber(0);
        m_shared.push_front(std::move(object));
    }
    QRV_CATCH("CWorkspace::AddDrawObject()")
}

void CWorkspace::RemoveSection(int section) {
    for (auto it = m_shared.begin(); it != m_shared.end();) {
        if ((*it)->GetSection() == section) {
            (*it)->OnDisconnect();
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns and advances by itself only when the object stays.
            it = m_shared.erase(it);
        } else {
            ++it;
        }
    }
}

void CWorkspace::ClearHeaderItems() {
    QRV_TRY {
        RemoveSection(CDrawObject::kSectionHeader);
    }
    QRV_CATCH("CWorkspace::ClearHeaderItems()")
}

void CWorkspace::ClearFooterItems() {
    QRV_TRY {
        RemoveSection(CDrawObject::kSectionFooter);
    }
    QRV_CATCH("CWorkspace::ClearFooterItems()")
}

namespace {

QPageSize PageSizeOf(const CPaper& paper) {
    const QPageSize::PageSizeId id = CPaper::PageSizeIdOf(paper.GetPaperCode());
    if (id != QPageSize::Custom)
        return QPageSize(id);
    // The paper keeps its size turned for landscape; the page size is the portrait one.
    int width = std::min(paper.GetWidth(), paper.GetHeight());
    // Landscape paper of 297 by 210 thus gives a page size of 210 by 297. The turn is applied
    // separately through the page orientation; passing the turned size as well would turn it
    // twice.
    int height = std::max(paper.GetWidth(), paper.GetHeight());
    return QPageSize(QSizeF(width, height), QPageSize::Millimeter);
}

}  // namespace

// A non-empty output name selects a PDF file, otherwise the named printer is used. Both get the
// same page size, orientation and title, and both end in PrintOn. Asking for no copies counts as
// success.
bool CWorkspace::Print(const SPrinterSettings& settings) {
    QRV_TRY {
        // No copies asked for: nothing to print, and no printer or file is opened for it.
        if (m_copies <= 0)
            return true;
        const QPageLayout::Orientation orientation =
            m_paper->GetOrientation() == CPaper::kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        const QPageSize size = PageSizeOf(*m_paper);
        if (!settings.output.empty()) {
            QPdfWriter pdf(QString::fromStdString(settings.output));
            pdf.setPageSize(size);
            pdf.setPageOrientation(orientation);
            // With zero margins the drawing area of the PDF covers the whole sheet.
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setResolution(300);
            pdf.setTitle(ToQString(GetReportTitle()));
            return PrintOn(pdf);
        }
        const QPrinterInfo info = QPrinterInfo::printerInfo(ToQString(settings.printer));
        if (info.isNull()) {
            Prompter().Tell(CProgramContext::Translate("lgMsgWarning_Printer_Not_Found"));
            return false;
        }
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setPageSize(size);
        printer.setPageOrientation(orientation);
        printer.setDocName(ToQString(GetReportTitle()));
        return PrintOn(printer);
    }
    QRV_CATCH("CWorkspace::Print()")
}

// Uses the topmost non-blank text of the document section, and the leftmost of those at equal
// height: of boxes at x 50, y 10, at x 20, y 10 and at x 5, y 40 the second wins. Without such a
// text the file name serves. The subject is added when there is one, and stands alone when no
// title was found.
std::string CWorkspace::GetReportTitle() const {
    QRV_TRY {
        const CText* title = nullptr;
        for (const auto& object : m_shared) {
            if (object->GetType() != CDrawObject::kTypeText ||
                object->GetSection() != CDrawObject::kSectionDocument)
                continue;
            const auto* text = static_cast<const CText*>(object.get());
            if (text->GetText().find_first_not_of(" \t\r\n") == std::string::npos)
                continue;
            // A box may have negative width or height; normalising makes x and y its top left
            // corner, so the comparisons are meaningful.
            const QRect box = text->GetBox().normalized();
            if (title == nullptr || box.y() < title->GetBox().normalized().y() ||
                (box.y() == title->GetBox().normalized().y() && box.x() < title->GetBox().normalized().x()))
                title = text;
        }
        // A title written over several lines is one line in a title bar.
        std::string report;
        if (title != nullptr) {
            report =
                FromQString(ToQString(CProgramContext::Translate(title->GetText().c_str())).simplified());
        } else {
            // Without a separator find_last_of returns npos, and adding 1 wraps to 0, so the whole
            // name is taken. Documents\Reports\splits.rpt gives splits, while a name whose only
            // dot comes first keeps it and does not become empty.
            report = m_documentName.substr(m_documentName.find_last_of("\\/") + 1);
            const std::size_t dot = report.rfind('.');
            if (dot != std::string::npos && dot != 0)
                report.resize(dot);
        }
        // Many reports share a title; the event and run it was printed for tell them apart.
        const std::string subject = m_parameters.GetString("ReportSubject");
        if (subject.empty() || report.empty())
            return report.empty() ? subject : report;
        return CProgramContext::Translate("lgTitle_Report_of", report, subject);
    }
    QRV_CATCH("CWorkspace::GetReportTitle()")
}

// Gathers the captions from shared tables first, then from those on the pages, in the order they
// are met. A caption reported by several tables appears once.
std::vector<std::string> CWorkspace::CutOnPaper() const {
    QRV_TRY {
        std::vector<std::string> cut;
        auto take = [&cut](const CDrawObjectList& objects) {
            for (const auto& object : objects) {
                if (object->GetType() != CDrawObject::kTypeTable)
                    continue;
                for (std::string& caption : static_cast<const CTable&>(*object).CutOnPaper())
                    if (std::find(cut.begin(), cut.end(), caption) == cut.end())
                        cut.push_back(std::move(caption));
            }
        };
        take(m_shared);
        for (const auto& page : m_pages)
            take(page->GetObjects());
        return cut;
    }
    QRV_CATCH("CWorkspace::CutOnPaper()")
}

// Prints whole sets one after the other: 2 copies of 3 pages come out as 1, 2, 3, 1, 2, 3, with
// progress running from 1 to 6. Each failure is told to the operator and returned as false.
bool CWorkspace::PrintOn(QPagedPaintDevice& device) {
    QRV_TRY {
        QPainter painter;
        if (!painter.begin(&device)) {
            Prompter().Tell(CProgramContext::Translate("lgMsgWarning_StartDocError"));
            return false;
        }
        if (m_window != nullptr)
            m_window->SetPrintScale(device);
        const int copies = m_copies;
        const int pages = copies * GetNoOfPages();
        int printed = 0;
        for (int copy = 0; copy < copies; ++copy) {
            for (auto& page : m_pages) {
                // Starting the painter already opens the first page, so a new one is requested
                // only from the second page on; otherwise the output would begin with a blank
                // sheet.
                if (printed > 0 && !device.newPage()) {
                    painter.end();
                    Prompter().Tell("Could not start page");
                    return false;
                }
                ++printed;
                if (m_progress)
                    m_progress(printed, pages);
                page->Draw(&painter, QRect(m_paper->GetOffSet(), m_paper->GetScreenSize()), 0);
            }
        }
        if (!painter.end()) {
            Prompter().Tell("End Doc Error");
            return false;
        }
        return true;
    }
    QRV_CATCH("CWorkspace::PrintOn()")
}

// Affects only shared tables showing one of the two result views named below, and passes over
// copies. The list's columns are taken over only when asked for and when it has any; otherwise the
// table keeps its own and just gets the new view.
void CWorkspace::AssignView(const SPrintList& list, int useCurrentColumns) {
    QRV_TRY {
        if (list.view == nullptr)
            return;
        for (auto& object : m_shared) {
            if (object->GetType() != CDrawObject::kTypeTable || object->IsCopy())
                continue;
            auto* table = static_cast<CTable*>(object.get());
            if (table->Record().GetViewName() != "lgView_MergeResults" &&
                table->Record().GetViewName() != "lgView_Competitors")
                continue;
            if (useCurrentColumns != 0 && !list.keys.empty())
                table->SelectedColumns(CTableEditKey(), list.widths, list.keys, list.titles);
            table->UseView(list.view);
        }
    }
    QRV_CATCH("CWorkspace::AssignView()")
}

void CWorkspace::SortLikeList(const SPrintList& list) {
    QRV_TRY {
        if (list.view == nullptr)
            return;
        for (auto& object : m_shared) {
            // The type test is what makes the static_cast below valid, so it must stay ahead of
            // it.
            if (object->GetType() != CDrawObject::kTypeTable || object->IsCopy())
                continue;
            auto* table = static_cast<CTable*>(object.get());
            if (table->Record().GetViewName() == "lgView_MergeResults" ||
                table->Record().GetViewName() == "lgView_Competitors")
                table->SortLike(list.sortColumn, list.ascending);
        }
    }
    QRV_CATCH("CWorkspace::SortLikeList()")
}

// Objects that already have a view are left alone, so this can be repeated after each arriving
// template without replacing an existing connection.
void CWorkspace::AssignParameters() {
    QRV_TRY {
        for (auto& object : m_shared) {
            if (!object->IsCopy() && object->GetView() == nullptr)
                object->Connect("", &m_parameters);
        }
    }
    QRV_CATCH("CWorkspace::AssignParameters()")
}
