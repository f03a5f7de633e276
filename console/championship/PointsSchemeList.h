// CPointsSchemeList: the points schemes of the server's "Points" folder, held in memory by one
// user (the schemes dialog, the points wizard's scheme page). The list makes the folder, lists
// it, reads every ".xml" and ".txt" file in it (a text scheme is written again as ".xml" and
// only then removed), and tells its one observer once, after the answer to its last read. Each
// answer arrives later on the user-interface thread, in the order the requests went.
//
// Keys are the schemes' file paths below the server's program folder: "Points\a.xml" for a
// scheme read from the folder, "Points\<name>.xml" for a new one (the name with every character a
// file name cannot hold replaced by "_"), so a new scheme saved and read again keeps its key. The
// server refuses paths that start with a separator.
//
// A text scheme is converted only when no ".xml" of the same name is listed, so a conversion
// never overwrites an existing scheme; otherwise the text file stays as it is.
//
// Ownership: the file services and the observer are lent and outlive the list; the list owns its
// schemes and withdraws its outstanding requests when it goes, so no answer reaches it after.
// A scheme replaced under its key is kept until the list goes (a dialog may still show it).
// Threads: the user-interface thread.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/championship/PointsScheme.h"
#include "kernel/FileServerCallback.h"

class CFileServices;

class CPointsSchemeListObserver {
public:
    virtual ~CPointsSchemeListObserver() = default;
    // The list has every scheme it was asked to load.
    virtual void OnPointsSchemeReceived() = 0;
    // The server did not store the scheme of that name (`reason` is its answer); the scheme stays
    // in the list, changed in memory only.
    virtual void OnPointsSchemeNotSaved(const std::string& name, const std::string& reason) = 0;
};

class CPointsSchemeList : public CFileServerCallback {
public:
    static constexpr const char* kFolder = "Points";
    // Longest file path of a new scheme; longer names are shortened.
    static constexpr size_t kMaxPath = 511;

    CPointsSchemeList() = default;
    ~CPointsSchemeList() override;
    CPointsSchemeList(const CPointsSchemeList&) = delete;
    CPointsSchemeList& operator=(const CPointsSchemeList&) = delete;

    // Keeps both and asks for the folder to be made.
    void Initialize(CFileServices* files, CPointsSchemeListObserver* observer);
    // Asks for the folder's listing; the schemes follow.
    void LoadPointSchemes();
    bool IsLoaded() const { return m_loaded; }

    void OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) override;
    void OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok, const std::string& text) override;
    // A converted text scheme's file is removed once its ".xml" is written; a save the server
    // refused is told to the observer.
    void OnFileWrite(DWORD requestId, int ok, const std::string& text) override;

    // In key order; null at the end.
    CPointsScheme* GetHead();
    CPointsScheme* GetNext();
    int GetCount() const { return static_cast<int>(m_schemes.size()); }
    // The first scheme in key order of exactly that name.
    CPointsScheme* PointsSchemeFind(const std::string& name);
    // A new scheme under the name's path, in the list but not written yet.
    CPointsScheme* PointsSchemeGetNew(const std::string& name);
    void PointsSchemeSave(CPointsScheme* scheme);
    // The request id, 0 when nothing was sent.
    DWORD WriteScheme(const std::string& path, CPointsScheme* scheme);
    // Removes the file, drops the scheme and deletes it.
    void PointsSchemeDelete(CPointsScheme* scheme);
    void ClearAll();

    // The file path of a new scheme of that name.
    static std::string NewSchemePath(const std::string& name);

private:
    void Enter(std::unique_ptr<CPointsScheme> scheme);
    void Loaded();

    CFileServices* m_files = nullptr;
    CPointsSchemeListObserver* m_observer = nullptr;
    DWORD m_lastReadRequest = 0;
    bool m_reading = false;
    bool m_loaded = false;
    // The ".xml" names of the listing, so that a conversion never writes over one.
    std::set<std::string> m_listedXml;
    // Write request of a conversion to the text file it replaces.
    std::map<DWORD, std::string> m_conversions;
    // Write request of a save to the name of the scheme saved.
    std::map<DWORD, std::string> m_saves;
    std::map<std::string, std::unique_ptr<CPointsScheme>> m_schemes;
    std::vector<std::unique_ptr<CPointsScheme>> m_replaced;
    std::map<std::string, std::unique_ptr<CPointsScheme>>::iterator m_cursor = m_schemes.end();
};
