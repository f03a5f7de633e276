// CFeedhostInclude: one rds_include of a feed page, naming another page of the same site by a
// path relative to the including page's folder and a file name. The site resolves it to that
// page after each build and each change of the timed run; the feed document then carries only
// the included page's number, and readers fetch that page themselves. The page's HTML form
// renders the included page in place.
//
// Ownership: the page owns its include items; the target page belongs to the site.
// Threads: the module's thread only.
#pragma once

#include <set>
#include <string>

#include "common/Parameters.h"

class CFeedhostPage;

class CFeedhostInclude {
public:
    explicit CFeedhostInclude(long number) : m_number(number) {}

    // Reads the tag's "path" and "file"; 0 without an rds_include element or without a file.
    int RDSImport(const std::string& tagText);
    // "<rds_include pageid='N'/>" for the target page; empty while there is none.
    std::string RDSExport() const;
    // The target page's HTML form, or the failure text naming path and file. A chain of
    // includes that comes back to a page being rendered (in `rendering`), or that runs deeper
    // than kMaxDepth, ends in the failure text instead.
    static constexpr int kMaxDepth = 8;
    std::string HTMLExport(const CParameters& clockParameters,
                           std::set<const CFeedhostPage*>& rendering) const;
    std::string FailureText() const { return "Failed to include page (" + m_path + m_file + ")."; }

    long GetNumber() const { return m_number; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetFile() const { return m_file; }
    CFeedhostPage* GetTargetPage() const { return m_target; }
    void SetTargetPage(CFeedhostPage* page) { m_target = page; }

private:
    long m_number;
    std::string m_path;
    std::string m_file;
    CFeedhostPage* m_target = nullptr;
};
