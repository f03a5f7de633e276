/*
 * Fills the list from server replies and hands its templates out in path order. Initialize must
 * come first, as loading and saving do nothing without file services. LoadImportTemplates asks for
 * the listing, OnFileGetDirectory answers it with one read request per file, and OnFileRead parses
 * each reply and gives it to Keep, as ImportTemplateGetNew does with a new template. GetHead and
 * GetNext share one cursor into the map, so only one walk can run at a time.
 */
#include "console/importexport/model/ImportTemplateList.h"

#include <iterator>

#include "client/FileServices.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

// The requests carry this object as their callback, so they are withdrawn before it is gone. The
// call runs inside QRVRunOutermost because an exception leaving a destructor would end the
// program.
CImportTemplateList::~CImportTemplateList() {
    QRVRunOutermost(
        "CImportTemplateList::~CImportTemplateList()",
        [this] {
            if (m_files != nullptr)
                m_files->FileCancelRequests(this);
        },
        ReportTo("Import template requests not withdrawn"));
}

void CImportTemplateList::Initialize(CFileServices* files) {
    QRV_TRY {
        m_files = files;
        if (m_files != nullptr)
            m_files->DirectoryMake(CImportTemplate::kFolder);
    }
    QRV_CATCH("CImportTemplateList::Initialize()")
}

void CImportTemplateList::LoadImportTemplates() {
    QRV_TRY {
        if (m_files != nullptr)
            m_files->FileGetDirectory(CImportTemplate::kFolder, this);
    }
    QRV_CATCH("CImportTemplateList::LoadImportTemplates()")
}

void CImportTemplateList::OnFileGetDirectory(DWORD /*requestId*/, std::vector<CDirectoryEntry>* entries) {
    QRV_TRY {
        if (entries == nullptr || m_files == nullptr)
            return;
        // Only the files directly in the folder; subfolders and what they hold are not templates.
        for (const CDirectoryEntry& entry : *entries)
            if (entry.depth == 0 && entry.folderFlag == 0 && !entry.name.empty())
                m_files->FileRead(std::string(CImportTemplate::kFolder) + "/" + entry.name, this);
    }
    QRV_CATCH("CImportTemplateList::OnFileGetDirectory()")
}

// `text` becomes the template's path. The appended CR closes a last line that the file leaves
// without a line end.
void CImportTemplateList::OnFileRead(DWORD /*requestId*/, std::vector<BYTE>* data, int ok,
                                     const std::string& text) {
    QRV_TRY {
        // A file that vanished between listing and reading is left out.
        if (ok == 0 || data == nullptr)
            return;
        std::string content(data->begin(), data->end());
        content += '\r';
        auto model = std::make_unique<CImportTemplate>();
        model->LoadTemplate(text, content);
        Keep(std::move(model));
    }
    QRV_CATCH("CImportTemplateList::OnFileRead()")
}

CImportTemplate* CImportTemplateList::GetHead() {
    m_cursor = m_templates.begin();
    return m_cursor == m_templates.end() ? nullptr : m_cursor->second.get();
}

CImportTemplate* CImportTemplateList::GetNext() {
    if (m_cursor == m_templates.end())
        return nullptr;
    // The check above keeps the cursor from being advanced past end(), which is also where it
    // stands before the first GetHead.
    ++m_cursor;
    return m_cursor == m_templates.end() ? nullptr : m_cursor->second.get();
}

// A position holds only until the list changes: a template arriving with an earlier path moves the
// later ones up by one.
CImportTemplate* CImportTemplateList::GetAt(int position) const {
    if (position < 0 || position >= GetCount())
        return nullptr;
    return std::next(m_templates.begin(), position)->second.get();
}

CImportTemplate* CImportTemplateList::ImportTemplateGetNew(const std::string& name) {
    QRV_TRY {
        if (!CImportTemplate::IsValidName(name))
            return nullptr;
        auto model = std::make_unique<CImportTemplate>();
        model->SetName(name);
        model->SetPath(CImportTemplate::PathForName(name));
        CImportTemplate* made = model.get();
        Keep(std::move(model));
        return made;
    }
    QRV_CATCH("CImportTemplateList::ImportTemplateGetNew()")
}

void CImportTemplateList::ImportTemplateSave(CImportTemplate* model) {
    // A write that cannot be formed or sent is dropped: saving never fails to the caller.
    try {
        if (model == nullptr || m_files == nullptr)
            return;
        m_files->FileWrite(model->GetPath(), this, model->SaveTemplate());
    } catch (CQRVException* exception) {
        ReportException("CImportTemplateList::ImportTemplateSave()", CQRVExceptionPtr(exception));
    } catch (...) {
        ReportProblem("CImportTemplateList::ImportTemplateSave(): the template was not written");
    }
}

// The pointer comparison keeps a replacement in the list when `model` is a retired template of the
// same path. Once the entry is erased, `model` is dangling.
void CImportTemplateList::ImportTemplateDelete(CImportTemplate* model) {
    QRV_TRY {
        if (model == nullptr)
            return;
        if (m_files != nullptr)
            m_files->FileRemove(model->GetPath());
        auto found = m_templates.find(model->GetPath());
        if (found != m_templates.end() && found->second.get() == model) {
            // Erasing invalidates iterators to the entry, so the cursor leaves it first, and
            // GetNext then returns null.
            if (m_cursor == found)
                m_cursor = m_templates.end();
            m_templates.erase(found);
        }
    }
    QRV_CATCH("CImportTemplateList::ImportTemplateDelete()")
}

// Frees the retired templates too, so pointers handed out earlier must not be used afterwards.
// Requests are not withdrawn here: a reply still to come adds its template again.
void CImportTemplateList::ClearAll() {
    m_templates.clear();
    m_retired.clear();
    m_cursor = m_templates.end();
}

void CImportTemplateList::Keep(std::unique_ptr<CImportTemplate> model) {
    const std::string path = model->GetPath();
    auto found = m_templates.find(path);
    if (found != m_templates.end()) {
        if (m_cursor == found)
            m_cursor = m_templates.end();
        // The old template is moved out first, because assigning over it would delete it while a
        // menu may still point to it.
        m_retired.push_back(std::move(found->second));
        found->second = std::move(model);
    } else {
        m_templates.emplace(path, std::move(model));
    }
}
