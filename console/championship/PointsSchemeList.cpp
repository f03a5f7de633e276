/*
 * Keeps the points schemes of a server folder in memory and converts older text schemes to XML as
 * they are read. LoadPointSchemes asks for a listing; OnFileGetDirectory answers it with one read
 * request per suitable file, and OnFileRead turns a successful answer into a scheme that Enter
 * files under its path. The answer to the last read, or a listing with nothing to read, leads to
 * Loaded, which tells the observer. Writes go through WriteScheme, and OnFileWrite tells a save
 * from a conversion by the request id.
 */
#include "console/championship/PointsSchemeList.h"

#include "client/FileServices.h"
#include "kernel/QRVException.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

CPointsSchemeList::~CPointsSchemeList() {
    // Requests are withdrawn before the schemes go, so no answer can call a half-destroyed list;
    // m_files is null when Initialize was never called.
    if (m_files != nullptr)
        m_files->FileCancelRequests(this);
    ClearAll();
}

void CPointsSchemeList::Initialize(CFileServices* files, CPointsSchemeListObserver* observer) {
    QRV_TRY {
        m_files = files;
        m_observer = observer;
        if (m_files != nullptr)
            m_files->DirectoryMake(kFolder);
    }
    QRV_CATCH("CPointsSchemeList::Initialize()")
}

void CPointsSchemeList::LoadPointSchemes() {
    QRV_TRY {
        if (m_files != nullptr)
            m_files->FileGetDirectory(kFolder, this);
    }
    QRV_CATCH("CPointsSchemeList::LoadPointSchemes()")
}

void CPointsSchemeList::Loaded() {
    // Both flags change before the observer is told, so it finds IsLoaded true, and with m_reading
    // off, later read answers do not report again.
    m_loaded = true;
    m_reading = false;
    if (m_observer != nullptr)
        m_observer->OnPointsSchemeReceived();
}

void CPointsSchemeList::OnFileGetDirectory(DWORD /*requestId*/, std::vector<CDirectoryEntry>* entries) {
    QRV_TRY {
        m_listedXml.clear();
        std::vector<std::string> names;
        if (entries != nullptr)
            for (const CDirectoryEntry& entry : *entries) {
                if (entry.folderFlag != 0)
                    continue;
                if (entry.name.find(".txt") == std::string::npos &&
                    entry.name.find(".xml") == std::string::npos)
                    continue;
                // Every matching file is read, but only names with depth 0 that end in .xml go
                // into m_listedXml, the set a conversion is checked against.
                names.push_back(entry.name);
                if (entry.depth == 0 && EndsWith(entry.name, ".xml"))
                    m_listedXml.insert(entry.name);
            }
        bool sent = false;
        for (const std::string& name : names) {
            // Answers come in the order of the requests, so the id of the last one marks the end
            // of loading.
            m_lastReadRequest = m_files->FileRead(std::string(kFolder) + "\\" + name, this);
            sent = true;
        }
        if (!sent) {
            Loaded();
            return;
        }
        m_reading = true;
    }
    QRV_CATCH("CPointsSchemeList::OnFileGetDirectory()")
}

void CPointsSchemeList::OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok,
                                   const std::string& text) {
    QRV_TRY {
        if (ok != 0 && data != nullptr) {
            std::string content(data->begin(), data->end());
            content += '\r';
            content = content.substr(0, content.find('\0'));
            auto scheme = std::make_unique<CPointsScheme>();
            // The inner try keeps a scheme that fails from skipping the check after it, so a bad
            // last file still ends the loading.
            try {
                const std::string path = text;
                if (path.find(".txt") != std::string::npos && path.size() >= 4) {
                    // Points\Sprint.txt gives the path Points\Sprint.xml and the name Sprint.xml;
                    // without a backslash rfind gives npos, and npos + 1 is 0, so the whole path
                    // is the name.
                    const std::string xmlPath = path.substr(0, path.size() - 4) + ".xml";
                    const std::string xmlName = xmlPath.substr(xmlPath.rfind('\\') + 1);
                    if (m_listedXml.count(xmlName) == 0) {
                        scheme->LoadTextScheme(xmlPath, content);
                        // The name counts as taken before the write is answered, so a second text
                        // file that leads to the same name is left alone.
                        m_listedXml.insert(xmlName);
                        // The text file goes only once its scheme has a file of its own.
                        const DWORD write = WriteScheme(xmlPath, scheme.get());
                        if (write != 0)
                            m_conversions[write] = path;
                        Enter(std::move(scheme));
                    }
                } else {
                    scheme->LoadXmlScheme(path, content);
                    Enter(std::move(scheme));
                }
            } catch (...) {
                // A scheme that cannot be read is skipped.
            }
        }
        if (m_reading && requestId == m_lastReadRequest)
            Loaded();
    }
    QRV_CATCH("CPointsSchemeList::OnFileRead()")
}

void CPointsSchemeList::OnFileWrite(DWORD requestId, int ok, const std::string& text) {
    QRV_TRY {
        if (const auto saved = m_saves.find(requestId); saved != m_saves.end()) {
            const std::string name = saved->second;
            m_saves.erase(saved);
            if (ok == 0 && m_observer != nullptr)
                m_observer->OnPointsSchemeNotSaved(name, text);
            return;
        }
        const auto found = m_conversions.find(requestId);
        if (found == m_conversions.end())
            return;
        const std::string textFile = found->second;
        m_conversions.erase(found);
        if (ok != 0 && m_files != nullptr)
            m_files->FileRemove(textFile);
    }
    QRV_CATCH("CPointsSchemeList::OnFileWrite()")
}

void CPointsSchemeList::Enter(std::unique_ptr<CPointsScheme> scheme) {
    const std::string key = scheme->GetFileName();
    auto found = m_schemes.find(key);
    if (found == m_schemes.end()) {
        m_schemes.emplace(key, std::move(scheme));
        return;
    }
    // The old scheme moves to m_replaced instead of being deleted, so pointers handed out earlier
    // stay valid; the map entry stays too, and with it a cursor that points to it.
    m_replaced.push_back(std::move(found->second));
    found->second = std::move(scheme);
}

CPointsScheme* CPointsSchemeList::GetHead() {
    m_cursor = m_schemes.begin();
    return m_cursor == m_schemes.end() ? nullptr : m_cursor->second.get();
}

CPointsScheme* CPointsSchemeList::GetNext() {
    if (m_cursor == m_schemes.end())
        return nullptr;
    ++m_cursor;
    return m_cursor == m_schemes.end() ? nullptr : m_cursor->second.get();
}

// The search runs on the cursor shared with GetHead and GetNext: a hit leaves it on the found
// scheme, a miss at the end, so a search inside a walk disturbs the walk.
CPointsScheme* CPointsSchemeList::PointsSchemeFind(const std::string& name) {
    QRV_TRY {
        for (CPointsScheme* scheme = GetHead(); scheme != nullptr; scheme = GetNext())
            if (scheme->GetName() == name)
                return scheme;
        return nullptr;
    }
    QRV_CATCH("CPointsSchemeList::PointsSchemeFind()")
}

std::string CPointsSchemeList::NewSchemePath(const std::string& name) {
    std::string file = name;
    for (char& c : file) {
        // Plain char may be signed, which would make bytes above 127 negative and replace them as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
            c == '"' || c == '<' || c == '>' || c == '|')
            c = '_';
    }
    // The room is 511 less 6 for the folder, 1 for the separator and 4 for the extension, so 500
    // bytes of name remain.
    const size_t room = kMaxPath - std::string(kFolder).size() - 1 - 4;
    if (file.size() > room)
        file.resize(room);
    return std::string(kFolder) + "\\" + file + ".xml";
}

CPointsScheme* CPointsSchemeList::PointsSchemeGetNew(const std::string& name) {
    QRV_TRY {
        auto scheme = std::make_unique<CPointsScheme>();
        scheme->SetName(name);
        scheme->SetFileName(NewSchemePath(name));
        CPointsScheme* made = scheme.get();
        Enter(std::move(scheme));
        return made;
    }
    QRV_CATCH("CPointsSchemeList::PointsSchemeGetNew()")
}

void CPointsSchemeList::PointsSchemeSave(CPointsScheme* scheme) {
    QRV_TRY {
        if (scheme == nullptr)
            return;
        const DWORD request = WriteScheme(scheme->GetFileName(), scheme);
        if (request != 0)
            m_saves[request] = scheme->GetName();
        else if (m_observer != nullptr)
            m_observer->OnPointsSchemeNotSaved(scheme->GetName(), std::string());
    }
    QRV_CATCH("CPointsSchemeList::PointsSchemeSave()")
}

DWORD CPointsSchemeList::WriteScheme(const std::string& path, CPointsScheme* scheme) {
    // Exceptions end here and become 0, which callers take as nothing sent: PointsSchemeSave then
    // tells the observer, and a conversion keeps its text file.
    try {
        if (m_files != nullptr && scheme != nullptr)
            return m_files->FileWrite(path, this, scheme->SaveScheme());
    } catch (...) {
        // A write that cannot be sent leaves the scheme changed in memory only.
    }
    return 0;
}

void CPointsSchemeList::PointsSchemeDelete(CPointsScheme* scheme) {
    QRV_TRY {
        if (scheme == nullptr)
            return;
        if (m_files != nullptr)
            m_files->FileRemove(scheme->GetFileName());
        auto found = m_schemes.find(scheme->GetFileName());
        if (found != m_schemes.end() && found->second.get() == scheme) {
            // Erasing the entry would leave the cursor dangling; at the end, GetNext returns null,
            // so a walk in progress stops.
            if (m_cursor == found)
                m_cursor = m_schemes.end();
            m_schemes.erase(found);
            return;
        }
        for (auto it = m_replaced.begin(); it != m_replaced.end(); ++it)
            if (it->get() == scheme) {
                m_replaced.erase(it);
                return;
            }
    }
    QRV_CATCH("CPointsSchemeList::PointsSchemeDelete()")
}

void CPointsSchemeList::ClearAll() {
    m_schemes.clear();
    m_replaced.clear();
    m_cursor = m_schemes.end();
}
