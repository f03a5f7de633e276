/*
 * Turns the client's championship records into CChampionship objects and moves older XML files
 * into such records. Announcements arrive in OnNotify(), which updates the objects before it tells
 * the observers. Two containers share the work: m_records owns the objects by record ID, while
 * m_championships holds plain pointers in the order that GetHead() and GetNext() walk with one
 * common cursor. The file move is a chain of replies: LoadChampionships() asks for the listing,
 * OnFileGetDirectory() for the files, OnFileRead() makes the records, and OnNotify() removes the
 * files. Loading and saving do nothing until Initialize() has been given a client.
 */
#include "console/championship/ChampionshipList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "client/FileServices.h"
#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/HtmlPage.h"
#include "datamodel/BaseChampionship.h"
#include "datamodel/Data.h"
#include "kernel/ErrorReporter.h"
#include "kernel/QRVException.h"

namespace {

// The "id" of a championship document's root, or nothing when the text is not a well-formed
// document with the root "championship".
bool ReadChampionshipId(const std::string& text, std::string* id) {
    // The id is written only after both checks have passed, so the caller's string stays as it was
    // when the result is false. File texts and record texts both go through here, which lets
    // IdKnown() compare ids that were read in the same way.
    CXmlDocument document;
    if (!document.DocumentParse(text) || !document.ElementFind(nullptr))
        return false;
    if (document.ElementGetName() != "championship")
        return false;
    *id = document.AttributeGet("id");
    return true;
}

// A file name of the listing that names a file directly in the folder.
bool PlainFileName(const std::string& name) {
    // The name becomes part of a path that is read and later removed, so it must not lead out of
    // the folder. "cup.xml" passes; "..\cup.xml", "sub/cup.xml" and "C:cup.xml" are refused for
    // their separator or colon.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

// ---- CChampionshipListObserver ----------------------------------------------------------------------

CChampionshipListObserver::~CChampionshipListObserver() {
    // The member is emptied before the loop starts. Detach() ends in DropObserver(), which erases
    // from m_lists, and erasing from the vector being walked would invalidate the loop's
    // iterators.
    for (CChampionshipList* list : std::exchange(m_lists, {}))
        list->Detach(this);
}

// ---- CChampionshipList ------------------------------------------------------------------------------

CChampionshipList::CChampionshipList() : m_random(std::random_device{}()) {}

CChampionshipList::~CChampionshipList() {
    QRVRunOutermost(
        "CChampionshipList::~CChampionshipList()",
        [this] {
            CancelFileRequests();
            // The loop runs over a copy because DropObserver() takes each observer out of
            // m_observers. It also erases this list from the observer's m_lists, so an observer
            // that outlives the list does not call Detach() on a destroyed object.
            for (CChampionshipListObserver* observer : std::vector(m_observers.GetItems()))
                DropObserver(observer);
            if (m_client != nullptr)
                CChampionshipsObserver::Detach(m_client->GetBaseDataComm());
        },
        ReportTo("Championship list not closed"));
}

// The old requests are cancelled and the old client is detached while m_files and m_client still
// point to them, so this must stay ahead of the assignments. A repeated call thus switches
// clients, and a null client only disconnects. Championships already held are kept.
void CChampionshipList::Initialize(CRMComm* client, CFileServices* files) {
    QRV_TRY {
        CancelFileRequests();
        if (m_client != nullptr)
            CChampionshipsObserver::Detach(m_client->GetBaseDataComm());
        m_client = client;
        m_ownFiles.reset();
        m_files = files;
        if (m_client == nullptr)
            return;
        if (m_files == nullptr) {
            // m_ownFiles only keeps the service alive. The other methods use m_files, whether the
            // service is lent or owned.
            m_ownFiles = std::make_unique<CRMCommFileServices>(*m_client);
            m_files = m_ownFiles.get();
        }
        CChampionshipsObserver::Attach(m_client->GetBaseDataComm());
    }
    QRV_CATCH("CChampionshipList::Initialize()")
}

// m_championships points into the objects that m_records owns, so both are cleared together.
// Pointers handed out earlier are invalid afterwards.
void CChampionshipList::Initialize() {
    QRV_TRY {
        CancelFileRequests();
        m_championships.clear();
        m_records.clear();
        m_cursor = 0;
    }
    QRV_CATCH("CChampionshipList::Initialize()")
}

// The file service is asked only while a listing or a read is open. Clearing m_moving forgets the
// files whose record has not been announced. They stay in the folder, and the next
// LoadChampionships() judges them again by their id.
void CChampionshipList::CancelFileRequests() {
    if (m_files != nullptr && (m_listingOpen || !m_reads.empty()))
        m_files->FileCancelRequests(this);
    m_listingOpen = false;
    m_reads.clear();
    m_moving.clear();
}

// The folder is made first, so the listing does not depend on it being there. A second call
// cancels the first, so one listing at a time is followed.
void CChampionshipList::LoadChampionships() {
    QRV_TRY {
        if (m_files == nullptr)
            return;
        CancelFileRequests();
        m_files->DirectoryMake(kFolder);
        m_listingRequest = m_files->FileGetDirectory(kFolder, this);
        m_listingOpen = true;
    }
    QRV_CATCH("CChampionshipList::LoadChampionships()")
}

void CChampionshipList::OnFileGetDirectory(DWORD requestId, std::vector<CDirectoryEntry>* entries) {
    QRV_TRY {
        if (!m_listingOpen || requestId != m_listingRequest || entries == nullptr)
            return;
        m_listingOpen = false;
        for (const CDirectoryEntry& entry : *entries) {
            // Files of sub-folders were never championships of this storage.
            if (entry.folderFlag != 0 || entry.depth != 0 || entry.name.find(".xml") == std::string::npos ||
                !PlainFileName(entry.name))
                continue;
            // Several reads can be open at once. m_reads ties each request number to its file
            // name, so the replies may come in any order.
            const DWORD request = m_files->FileRead(std::string(kFolder) + "\\" + entry.name, this);
            m_reads[request] = entry.name;
        }
    }
    QRV_CATCH("CChampionshipList::OnFileGetDirectory()")
}

// The request is taken out of m_reads before the result is looked at, so a failed read is used up
// too. The text is cut at its first zero byte: "abc", a zero byte and "def" become "abc". Without
// a zero byte the whole text is kept, with the added '\r' at its end. When two files carry the
// same id, the first is already in m_moving and the second is left in the folder.
void CChampionshipList::OnFileRead(DWORD requestId, std::vector<BYTE>* data, int ok,
                                   const std::string& /*text*/) {
    QRV_TRY {
        const auto read = m_reads.find(requestId);
        if (read == m_reads.end())
            return;
        const std::string path = std::string(kFolder) + "\\" + read->second;
        m_reads.erase(read);
        if (ok == 0 || data == nullptr || m_client == nullptr)
            return;
        std::string text(data->begin(), data->end());
        text += '\r';
        text.resize(std::strlen(text.c_str()));
        std::string id;
        if (!ReadChampionshipId(text, &id) || IdKnown(id) || m_moving.count(id) != 0)
            return;
        CModifyChampionship* record = m_client->ChampionshipGetNew();
        if (record == nullptr)
            return;
        record->SetText(text);
        m_client->Synchronize();
        m_moving[id] = path;
    }
    QRV_CATCH("CChampionshipList::OnFileRead()")
}

// m_records also holds deleted championships whose removal has not been announced, so their ids
// still count as taken. The second loop parses the text of the client's records one by one until
// an id matches.
bool CChampionshipList::IdKnown(const std::string& id) const {
    for (const auto& [recordId, championship] : m_records)
        if (championship->GetId() == id)
            return true;
    if (m_client != nullptr) {
        // Records the list has not been told of yet count as well.
        for (const auto& [recordId, record] : m_client->GetBaseDataComm()->GetChampionships().GetMap()) {
            std::string recordText;
            if (record != nullptr && ReadChampionshipId(record->GetText(), &recordText) && recordText == id)
                return true;
        }
    }
    return false;
}

void CChampionshipList::OnNotify(ENotifyKind kind, CBaseChampionship* record) {
    QRV_TRY {
        CChampionship* passed = nullptr;
        switch (kind) {
            // All makes or re-reads an object for each record of the client but takes none out of
            // the list.
            case ENotifyKind::All:
                if (m_client != nullptr)
                    for (const auto& [id, each] : m_client->GetBaseDataComm()->GetChampionships().GetMap())
                        if (each != nullptr)
                            ModifyChampionship(*each);
                break;
            case ENotifyKind::Add:
            case ENotifyKind::Modify:
                if (record != nullptr)
                    passed = ModifyChampionship(*record);
                break;
            // The object is destroyed here, before the observers are told. An observer that kept a
            // pointer to it must look it up again instead of using it, for which the list number
            // serves.
            case ENotifyKind::Remove:
                if (record != nullptr)
                    RemoveChampionship(*record);
                break;
        }
        if (kind == ENotifyKind::Add && passed != nullptr && m_files != nullptr) {
            // The file goes only after its record has been announced. If the connection ends
            // before that, the file is still in the folder.
            const auto moved = m_moving.find(passed->GetId());
            if (moved != m_moving.end()) {
                m_files->FileRemove(moved->second);
                m_moving.erase(moved);
            }
        }
        m_observers.ForEach([&](CChampionshipListObserver& observer) { observer.OnNotify(kind, passed); });
    }
    QRV_CATCH("CChampionshipList::OnNotify()")
}

// A known record keeps its object, so pointers and list numbers held elsewhere stay good across a
// change. A championship that ChampionshipDelete() took out is still in m_records until its
// removal is announced; a change arriving meanwhile re-reads it but does not put it back into
// m_championships.
CChampionship* CChampionshipList::ModifyChampionship(const CBaseChampionship& record) {
    QRV_TRY {
        auto found = m_records.find(record.GetID());
        CChampionship* championship = nullptr;
        if (found == m_records.end()) {
            // ChampionshipGetNew() draws from the same counter. If a new championship took 7
            // there, the object made here from its saved record takes 8 or a later number.
            auto made = std::make_unique<CChampionship>(m_nextNumber++, static_cast<int>(record.GetID()));
            championship = made.get();
            m_records[record.GetID()] = std::move(made);
            m_championships.push_back(championship);
        } else {
            championship = found->second.get();
        }
        CXmlDocument document;
        document.DocumentParse(record.GetText());
        championship->Load(document);
        return championship;
    }
    QRV_CATCH("CChampionshipList::ModifyChampionship()")
}

// The plain pointer leaves m_championships before the owning entry of m_records is erased, so no
// dangling pointer stays behind. After ChampionshipDelete() the pointer is gone already and only
// the owning entry is left to erase.
void CChampionshipList::RemoveChampionship(const CBaseChampionship& record) {
    QRV_TRY {
        const auto found = m_records.find(record.GetID());
        if (found == m_records.end())
            return;
        const auto place = std::find(m_championships.begin(), m_championships.end(), found->second.get());
        if (place != m_championships.end()) {
            const std::size_t index = static_cast<std::size_t>(place - m_championships.begin());
            m_championships.erase(place);
            // Entries behind the removed one move down by one. With the cursor at 2 and entry 0
            // removed, the cursor becomes 1 and still stands on the same championship.
            if (m_cursor > index)
                --m_cursor;
        }
        m_records.erase(found);
    }
    QRV_CATCH("CChampionshipList::RemoveChampionship()")
}

// "2024" comes before "2023", and within a season "Zebra" comes before "alpha", since capitals
// have the lower byte values. The list number settles equal names and makes this the strict order
// that std::sort requires: a championship compared with itself gives false.
bool CChampionshipList::ChampionshipSortFunc(const CChampionship* a, const CChampionship* b) {
    const std::string seasonA = a->GetSeason(), seasonB = b->GetSeason();
    if (const int bySeason = std::strcmp(seasonA.c_str(), seasonB.c_str()); bySeason != 0)
        return bySeason > 0;
    const std::string nameA = a->GetName(), nameB = b->GetName();
    if (const int byName = std::strcmp(nameA.c_str(), nameB.c_str()); byName != 0)
        return byName < 0;
    return a->GetListNumber() < b->GetListNumber();
}

void CChampionshipList::SortChampionships() {
    QRV_TRY {
        std::sort(m_championships.begin(), m_championships.end(), &ChampionshipSortFunc);
    }
    QRV_CATCH("CChampionshipList::SortChampionships()")
}

// New championships are appended unsorted, so the order is made here, at the start of a walk.
// There is one cursor for the whole list: a second walk begun inside a first one, ToHTML()
// included, would move it.
CChampionship* CChampionshipList::GetHead() {
    QRV_TRY {
        SortChampionships();
        m_cursor = 0;
        return m_championships.empty() ? nullptr : m_championships.front();
    }
    QRV_CATCH("CChampionshipList::GetHead()")
}

CChampionship* CChampionshipList::GetNext() {
    QRV_TRY {
        if (m_cursor + 1 >= m_championships.size()) {
            // The cursor is parked behind the end, so further calls keep returning null. With
            // three championships GetNext() gives entries 1 and 2, then null.
            m_cursor = m_championships.size();
            return nullptr;
        }
        return m_championships[++m_cursor];
    }
    QRV_CATCH("CChampionshipList::GetNext()")
}

CChampionship* CChampionshipList::FindByNumber(int listNumber) const {
    for (CChampionship* championship : m_championships)
        if (championship->GetListNumber() == listNumber)
            return championship;
    return nullptr;
}

bool CChampionshipList::Contains(const CChampionship* championship) const {
    return championship != nullptr &&
           std::find(m_championships.begin(), m_championships.end(), championship) != m_championships.end();
}

void CChampionshipList::Attach(CChampionshipListObserver* observer) {
    QRV_TRY {
        if (observer != nullptr && m_observers.Add(observer))
            observer->m_lists.push_back(this);
    }
    QRV_CATCH("CChampionshipList::Attach()")
}

void CChampionshipList::Detach(CChampionshipListObserver* observer) {
    QRV_TRY {
        DropObserver(observer);
    }
    QRV_CATCH("CChampionshipList::Detach()")
}

void CChampionshipList::DropObserver(CChampionshipListObserver* observer) {
    if (observer == nullptr || !m_observers.Remove(observer))
        return;
    std::erase(observer->m_lists, this);
}

// The time is read once, so only the random number changes when an id is taken. On 5 March 2024 at
// 14:07:09 with 1234 drawn, the parts 05, 02, 124, 14, 09 and 1234 give "050212414091234".
std::unique_ptr<CChampionship> CChampionshipList::ChampionshipGetNew() {
    QRV_TRY {
        auto championship = std::make_unique<CChampionship>(m_nextNumber++, -1);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::uniform_int_distribution<int> draw(0, 32767);
        std::string id;
        do {
            char text[64];
            std::snprintf(text, sizeof text, "%02d%02d%d%02d%02d%d", local.tm_mday, local.tm_mon,
                          local.tm_year, local.tm_hour, local.tm_sec, draw(m_random));
            id = text;
        } while (IdKnown(id));
        championship->SetId(id);
        return championship;
    }
    QRV_CATCH("CChampionshipList::ChampionshipGetNew()")
}

// The object passed in is destroyed on return, whether or not it was stored. A record ID of -1
// marks a championship without a record and selects a new one; another ID changes the record it
// names.
void CChampionshipList::ChampionshipSave(std::unique_ptr<CChampionship> championship) {
    QRV_TRY {
        if (championship == nullptr || m_client == nullptr)
            return;
        CXmlDocument document;
        championship->Save(document);
        CModifyChampionship* record = championship->GetRecordId() == -1
                                          ? m_client->ChampionshipGetNew()
                                          : m_client->ChampionshipGetModify(championship->GetRecordId());
        if (record == nullptr)
            return;
        record->SetText(document.DocumentGet());
        m_client->Synchronize();
    }
    QRV_CATCH("CChampionshipList::ChampionshipSave()")
}

// The caller's object stays in use, and the announced change is later loaded back into this same
// object.
bool CChampionshipList::ChampionshipSave(CChampionship& championship) {
    QRV_TRY {
        if (m_client == nullptr || championship.GetRecordId() == -1)
            return false;
        CModifyChampionship* record =
            m_client->ChampionshipGetModify(static_cast<DWORD>(championship.GetRecordId()));
        if (record == nullptr)
            return false;
        CXmlDocument document;
        championship.Save(document);
        record->SetText(document.DocumentGet());
        m_client->Synchronize();
        return true;
    }
    QRV_CATCH("CChampionshipList::ChampionshipSave()")
}

// Only the display pointer is removed here. The object stays in m_records, so the caller's pointer
// remains usable until RemoveChampionship() handles the announcement.
bool CChampionshipList::ChampionshipDelete(CChampionship* championship) {
    QRV_TRY {
        const auto place = std::find(m_championships.begin(), m_championships.end(), championship);
        if (place == m_championships.end())
            return false;
        const std::size_t index = static_cast<std::size_t>(place - m_championships.begin());
        m_championships.erase(place);
        if (m_cursor > index)
            --m_cursor;
        if (m_client != nullptr)
            m_client->ChampionshipForwardRemove(static_cast<DWORD>(championship->GetRecordId()));
        return true;
    }
    QRV_CATCH("CChampionshipList::ChampionshipDelete()")
}

// The rows come from GetHead() and GetNext(), so building the page sorts the list and moves its
// cursor. The first row has count 0 and is "even", the second "odd".
std::string CChampionshipList::ToHTML() {
    QRV_TRY {
        using championship::CHtmlElement;
        CHtmlElement html("html", {});
        CHtmlElement& head = html.Add("head");
        head.Add("title", CProgramContext::Translate("lgTitle_Championships"));
        head.Add("meta").Attr("http-equiv", "content-type").Attr("content", "text/html; charset=utf-8");
        head.Add("style", championship::ListPageStyle()).Attr("type", "text/css");
        CHtmlElement& page = html.Add("body").Add("div").Attr("style", "width: 500");
        page.Add("div", CProgramContext::Translate("lgLabel_Manage_ChampionShip")).Attr("class", "headerbig");
        page.Add("div").Attr("class", "headerbottom");
        page.Add("div")
            .Attr("class", "headersmall")
            .Add("a", CProgramContext::Translate("lgLabel_New_Championship"))
            .Attr("href", "?action=7");
        page.Add("div", CProgramContext::Translate("lgLabel_Select_a_Championship")).Attr("class", "info");
        CHtmlElement& table = page.Add("table").Attr("class", "championships").Attr("cellspacing", "0 px");
        CHtmlElement& header = table.Add("tr");
        header.Add("th", CProgramContext::Translate("lgHeader_Name")).Attr("class", "name");
        header.Add("th", CProgramContext::Translate("lgLabel_Season")).Attr("class", "season");
        int count = 0;
        for (CChampionship* each = GetHead(); each != nullptr; each = GetNext(), ++count) {
            CHtmlElement& row = table.Add("tr").Attr("class", count % 2 == 0 ? "even" : "odd");
            row.Add("td")
                .Attr("class", "name")
                .Add("a", each->GetName())
                .Attr("href", "?action=5&id=" + std::to_string(each->GetListNumber()));
            row.Add("td", each->GetSeason()).Attr("class", "season");
        }
        std::string out;
        html.Write(out);
        return out;
    }
    QRV_CATCH("CChampionshipList::ToHTML()")
}

bool CChampionshipList::ExportToHTML(const std::string& path) {
    QRV_TRY {
        return championship::WritePageFile(path, ToHTML());
    }
    QRV_CATCH("CChampionshipList::ExportToHTML()")
}
