// The import templates one run of the import wizard reads from the server's "Templates" folder:
// the folder is made, listed, and every file directly in it read, each reply arriving later on
// the user-interface thread; new templates are written whole and deleted templates removed
// through the same file services. Display-free.
//
// A reply that replaces a template under its path retires the old one instead of deleting it:
// a template menu that is open while replies arrive still refers to it. Retired templates go
// with the list.
//
// Ownership: the file services are lent and outlive the list; the list owns its templates and
// withdraws its outstanding requests when it goes, so no reply reaches it afterwards.
// Threads: the user-interface thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/importexport/model/ImportTemplate.h"
#include "kernel/FileServerCallback.h"

class CFileServices;

class CImportTemplateList : public CFileServerCallback {
public:
    CImportTemplateList() = default;
    ~CImportTemplateList() override;
    CImportTemplateList(const CImportTemplateList&) = delete;
    CImportTemplateList& operator=(const CImportTemplateList&) = delete;

    // Keeps the services and asks for the folder to be made.
    void Initialize(CFileServices* files);
    // Asks for the folder's listing; the templates arrive one reply at a time.
    void LoadImportTemplates();

    void OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) override;
    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override;

    // In path order; null at the end.
    CImportTemplate* GetHead();
    CImportTemplate* GetNext();
    int GetCount() const { return static_cast<int>(m_templates.size()); }
    // The template at that position in path order; null past the end.
    CImportTemplate* GetAt(int position) const;

    // A new template under the name's path, already in the list (replacing one of that path) but
    // not written yet; null for a name that may not become a file (CImportTemplate::IsValidName).
    CImportTemplate* ImportTemplateGetNew(const std::string& name);
    // Writes the template's file, replacing it; never fails to the caller.
    void ImportTemplateSave(CImportTemplate* model);
    // Removes the file, drops the template and deletes it.
    void ImportTemplateDelete(CImportTemplate* model);
    void ClearAll();

private:
    void Keep(std::unique_ptr<CImportTemplate> model);

    CFileServices* m_files = nullptr;
    std::map<std::string, std::unique_ptr<CImportTemplate>> m_templates;
    std::vector<std::unique_ptr<CImportTemplate>> m_retired;
    std::map<std::string, std::unique_ptr<CImportTemplate>>::iterator m_cursor = m_templates.end();
};
