/*
 * Holds a merge definition while it is edited and converts it to and from the XML text kept in the
 * merge's settings. SetEventID either starts a new merge or loads an existing one through
 * PrepareMerge; CreateMerge runs the other way, writing the members out through CreateXML and
 * synchronizing the client. The definition is a MERGE element with one RESULTS element per source,
 * followed by a COLLECTOR with the common options and an optional requirement. The reading and
 * writing halves share the word tables filled in the constructor, so a change to a word, attribute
 * or element order in one half has to be matched in the other.
 */
#include "console/merges/model/MergeInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client/RMComm.h"
#include "common/ProgramContext.h"
#include "common/XmlDocument.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/Format.h"
#include "kernel/QRVException.h"

namespace {

// An id counts as a run when this bit is set and the top bit is clear: 0x40000005 is a run,
// 0xC0000005 is not.
constexpr DWORD kRunIDBit = 0x40000000;
constexpr const char* kDefinitionKey = "XML";

// A decimal attribute; text that does not start with a number reads 0, and only the low 32 bits
// are kept, as a stored -1 must come back as -1.
int Decimal(const std::string& text) {
    // Going through unsigned keeps the low 32 bits: "-1" and "4294967295" both come back as -1.
    // Text beyond the 64-bit range is clamped by strtoll first, so a huge positive number also
    // ends as -1.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

// Reverse of HexText, used for source ids. Text without leading hexadecimal digits reads 0.
DWORD Hexadecimal(const std::string& text) {
    return static_cast<DWORD>(std::strtoull(text.c_str(), nullptr, 16));
}

// Upper-case digits without prefix or leading zeros, so 0x4000000A becomes "4000000A". A DWORD
// needs at most eight digits and the terminator, which the buffer holds with room to spare.
std::string HexText(DWORD value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(value));
    return buffer;
}

// The key of the first entry whose word is `word`; false when none has it.
bool KeyOf(const std::map<int, std::string>& table, const std::string& word, int& key) {
    for (const auto& [k, w] : table)
        if (w == word) {
            key = k;
            return true;
        }
    // The key stays untouched here, which lets PrepareMerge ignore the result: an unknown or
    // absent word leaves the member at its present value.
    return false;
}

}  // namespace

CMergeInfo::CMergeInfo() {
    FillOptionsMap();
}

CMergeInfo::~CMergeInfo() {
    ClearMergeItems();
}

// These words are the stored form of the two option enumerations: WordOf looks them up for
// writing, KeyOf for reading. Renaming one makes definitions already stored with the old word lose
// that option on loading. The loop puts "additional1" at key 7 and "additional8" at key 14,
// directly behind the fixed words 0 to 6.
void CMergeInfo::FillOptionsMap() {
    QRV_TRY {
        m_identifierWords = {{0, "registration"}, {1, "firstname"}, {2, "lastname"}, {3, "no"},
                             {4, "class"},        {5, "noclass"},   {6, "name"}};
        for (int n = 1; n <= 8; ++n)
            m_identifierWords[6 + n] = "additional" + std::to_string(n);
        m_identifierWords[kIdentifierDriverRegistration] = "driverregistration";
        m_calculationWords = {{kCalculateMin, "min"},
                              {kCalculateMax, "max"},
                              {kCalculateAverage, "avg"},
                              {kCalculateSum, "sum"}};
    }
    QRV_CATCH("CMergeInfo::FillOptionsMap()")
}

// An empty result stands for a key without a word; CreateCollectorXML then leaves the attribute
// out instead of storing an empty one.
std::string CMergeInfo::WordOf(const std::map<int, std::string>& table, int key) {
    const auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

// Must come before SetEventID for an existing merge and before CreateMerge: without a client the
// first loads nothing and the second returns without writing.
void CMergeInfo::Initialize(CRMComm* client) {
    m_client = client;
}

// For an existing merge the event passed in is only provisional, since the merge's own event
// replaces it at the end. If the merge can't be found, the ids stay set but name, kind and sources
// are left as they were. Sources already held are not cleared before the definition is read, so
// those from the definition join them.
void CMergeInfo::SetEventID(DWORD mergeID, DWORD eventID) {
    QRV_TRY {
        m_eventId = eventID;
        m_mergeId = mergeID;
        if (mergeID == QRV_NO_ID) {
            // A new merge needs no client up to this point; the name is a translated default that
            // CreateMerge will store unless it is changed.
            m_name = CProgramContext::Translate("lgLabel_New_Merge");
            m_sortType = kSortPractice;
            return;
        }
        CMerge* merge = m_client != nullptr ? m_client->MergeFind(mergeID) : nullptr;
        if (merge == nullptr)
            return;
        m_name = merge->GetName();
        m_sortType = merge->GetMergeKind();
        PrepareMerge(merge->GetSettings().GetString(kDefinitionKey));
        m_eventId = merge->GetEventID();
    }
    QRV_CATCH("CMergeInfo::SetEventID()")
}

// Adding an id twice returns the item already held, and that check precedes the limit, so a known
// id is still found when the list is full. A null result means that kMaxMergeItems is reached. The
// list holds owning pointers, so a returned item keeps its address while the list grows, until it
// is removed or the list is cleared.
CMergeItem* CMergeInfo::AddMergeItem(DWORD id) {
    QRV_TRY {
        for (const auto& item : m_items)
            if (item->m_id == id)
                return item.get();
        if (static_cast<int>(m_items.size()) >= kMaxMergeItems)
            return nullptr;
        m_items.push_back(std::make_unique<CMergeItem>(id));
        return m_items.back().get();
    }
    QRV_CATCH("CMergeInfo::AddMergeItem()")
}

void CMergeInfo::RemoveMergeItem(DWORD id) {
    QRV_TRY {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if ((*it)->m_id == id) {
                // Destroys the item, so pointers to it from AddMergeItem or MergeItemGetAt end
                // here. The erase also invalidates the iterator, which is why the loop must be
                // left at once.
                m_items.erase(it);
                return;
            }
    }
    QRV_CATCH("CMergeInfo::RemoveMergeItem()")
}

// The checked access throws for an index outside the list. A negative index turns into a very
// large size_t and is refused in the same way.
CMergeItem* CMergeInfo::MergeItemGetAt(int index) const {
    QRV_TRY {
        return m_items.at(static_cast<size_t>(index)).get();
    }
    QRV_CATCH("CMergeInfo::MergeItemGetAt()")
}

void CMergeInfo::ClearMergeItems() {
    m_items.clear();
}

// Writes the edited state into a new or an existing merge and synchronizes. Nothing is written
// when there is no client or the merge can't be obtained. The kMergeFlagEditorClears bits are
// dropped on each save, the calculate flag follows the argument, and other flag bits survive.
void CMergeInfo::CreateMerge(bool calculate) {
    QRV_TRY {
        if (m_client == nullptr)
            return;
        CModifyMerge* merge = nullptr;
        if (m_mergeId == QRV_NO_ID) {
            // The event is set only on a new merge; an existing one keeps the event it has.
            merge = m_client->MergeGetNew();
            if (merge != nullptr)
                merge->SetEventID(m_eventId);
        } else if (CMerge* held = m_client->MergeFind(m_mergeId)) {
            merge = m_client->MergeGetModify(held);
        }
        if (merge == nullptr)
            return;
        merge->SetName(m_name);
        merge->SetMergeKind(static_cast<BYTE>(m_sortType & 0xFF));
        merge->GetSettings().Add(kDefinitionKey, CreateXML(merge));
        BYTE flags = static_cast<BYTE>(merge->GetFlags() & ~kMergeFlagEditorClears);
        if (calculate)
            flags = static_cast<BYTE>(flags | kMergeFlagCalculate);
        else
            flags = static_cast<BYTE>(flags & ~kMergeFlagCalculate);
        merge->SetFlags(flags);
        m_client->Synchronize();
    }
    QRV_CATCH("CMergeInfo::CreateMerge()")
}

// ---- writing ------------------------------------------------------------------------------------

std::string CMergeInfo::CreateXML(const CModifyMerge* /*merge*/) const {
    QRV_TRY {
        CXmlDocument document;
        document.ElementAdd("MERGE");
        document.LevelDown();
        for (const auto& item : m_items) {
            // Attributes go to the element added last, so the source's element has to exist before
            // CreateXML sets its id.
            document.ElementAdd("RESULTS");
            CreateXML(document, *item);
        }
        CreateCollectorXML(document);
        document.LevelUp();
        return document.DocumentGet();
    }
    QRV_CATCH("CMergeInfo::CreateXML()")
}

// Writes one source: its id on the current RESULTS element and, if it has a filter, a FILTER child
// one level down. A source without filter returns before LevelDown, so the level is balanced on
// both paths.
void CMergeInfo::CreateXML(CXmlDocument& document, const CMergeItem& item) const {
    QRV_TRY {
        document.AttributeSet("id", HexText(item.m_id));
        if (item.m_filter == CMergeItem::kFilterNone)
            return;
        document.LevelDown();
        document.ElementAdd("FILTER");
        switch (item.m_filter) {
            case CMergeItem::kFilterPoints:
            case CMergeItem::kFilterPosition:
                document.AttributeSet("name", item.m_filter == CMergeItem::kFilterPoints ? "points" : "pos");
                document.AttributeSet("min", item.m_min);
                document.AttributeSet("max", item.m_max);
                break;
            // A class filter is stored as a field filter on the field "class"; ReadItemFilter
            // turns that field name back into kFilterClass.
            case CMergeItem::kFilterClass:
            case CMergeItem::kFilterField: {
                // A field filter keeps its own field word, so that storing it again keeps it.
                document.AttributeSet("name", "field");
                const std::string field =
                    item.m_filter == CMergeItem::kFilterClass ? std::string("class") : item.m_field;
                document.AttributeSet("field", field);
                for (size_t i = 0; i < item.m_values.size(); ++i)
                    document.AttributeSet(("value" + std::to_string(i)).c_str(), item.m_values[i]);
                break;
            }
            // The qualifying limits are not kept in the item but taken from the run's own
            // parameters at the time of writing. For a source that is no run, or a run that isn't
            // found, only the name "qualified" is stored.
            case CMergeItem::kFilterQualified: {
                document.AttributeSet("name", "qualified");
                const bool isRun = (item.m_id & kRunIDBit) != 0 && (item.m_id & 0x80000000) == 0;
                CRun* run = isRun && m_client != nullptr ? m_client->RunFind(item.m_id) : nullptr;
                if (run != nullptr) {
                    const std::string type = run->GetParameterString("type");
                    if (!type.empty())
                        document.AttributeSet("type", type);
                    const double percentage = StringToDouble(run->GetParameterString("percentage"));
                    // A percentage that reads as 0 counts as not given and is left out.
                    if (percentage != 0)
                        document.AttributeSet("percentage", DoubleToString(percentage, "%f"));
                    const std::string maxpos = run->GetParameterString("maxpos");
                    if (!maxpos.empty())
                        document.AttributeSet("maxpos", maxpos);
                }
                break;
            }
            default:
                break;
        }
        document.LevelUp();
    }
    QRV_CATCH("CMergeInfo::CreateXML()")
}

// Writes the options common to all sources, then the requirement as a FILTER child. With
// kRequireNone it returns before that child, so keep_not_qualified is stored only together with a
// requirement. A best-of count of -1 means none and is left out.
void CMergeInfo::CreateCollectorXML(CXmlDocument& document) const {
    QRV_TRY {
        document.ElementAdd("COLLECTOR");
        document.AttributeSet("descending", m_descending);
        document.AttributeSet("sameforall", m_sameForAll);
        const std::string duplicate = WordOf(m_identifierWords, m_duplicate);
        if (!duplicate.empty())
            document.AttributeSet("duplicate", duplicate);
        const std::string method = WordOf(m_calculationWords, m_calculateType);
        if (!method.empty())
            document.AttributeSet("method", method);
        if (m_bestOutOf != -1)
            document.AttributeSet("bestx", m_bestOutOf);
        if (m_requirement == kRequireNone)
            return;

        document.LevelDown();
        document.ElementAdd("FILTER");
        const bool position = m_requirement == kRequirePosition;
        document.AttributeSet("name", position ? "pos" : "qualified");
        switch (m_requirement) {
            case kRequireBestLapPercent:
                document.AttributeSet("type", "bestlaptime");
                document.AttributeSet("percentage", m_requirementValue);
                break;
            case kRequireBestLapTopXPercent:
                document.AttributeSet("type", "bestlaptime_topx");
                document.AttributeSet("percentage", m_requirementValue);
                document.AttributeSet("topx", m_topX);
                break;
            case kRequireMinimumLapTime:
                document.AttributeSet("type", "minlaptime");
                // Stored as formatted time text, which ReadRequirement takes back through
                // StringToTime.
                document.AttributeSet("laptime", TimeToString(m_minimumLapTime, false, 3));
                break;
            case kRequireLapsPercentUp:
                document.AttributeSet("type", "laps");
                document.AttributeSet("percentage", m_requirementValue);
                break;
            case kRequireLapsPercentDown:
                document.AttributeSet("type", "lapsdown");
                document.AttributeSet("percentage", m_requirementValue);
                break;
            case kRequireMinimumLaps:
                document.AttributeSet("type", "minlaps");
                document.AttributeSet("laps", m_minimumLaps);
                break;
            case kRequirePosition:
                // The member names the first position that is not qualified, while the stored
                // range includes its last one: 11 is written as min 1, max 10.
                document.AttributeSet("min", "1");
                document.AttributeSet("max", m_notQualifiedFrom - 1);
                break;
            default:
                break;
        }
        document.AttributeSet("keep_not_qualified", m_keepNotQualified);
        document.LevelUp();
    }
    QRV_CATCH("CMergeInfo::CreateCollectorXML()")
}

// ---- reading ------------------------------------------------------------------------------------

void CMergeInfo::PrepareMerge(const std::string& text) {
    QRV_TRY {
        CXmlDocument document;
        if (!document.DocumentParse(text) || !document.ElementFind("MERGE"))
            return;
        document.LevelDown();
        while (document.ElementFind("RESULTS")) {
            // An id seen before yields the same item, so a later RESULTS element with that id
            // overrides its filter. When the list is full the element is skipped, yet the loop
            // runs on so that the search for COLLECTOR starts behind the last source.
            CMergeItem* item = AddMergeItem(Hexadecimal(document.AttributeGet("id")));
            if (item == nullptr)
                continue;
            ReadItemFilter(document, *item);
        }
        // Only after the last source: a COLLECTOR in front of the sources is not the definition's.
        if (!document.ElementFind("COLLECTOR"))
            return;
        auto readNumber = [&](const char* name, int& field) {
            // Absent numbers leave the member as it is, so a definition without "bestx", for
            // example, keeps the value held before.
            const std::string value = document.AttributeGet(name);
            if (!value.empty())
                field = Decimal(value);
        };
        readNumber("descending", m_descending);
        readNumber("sameforall", m_sameForAll);
        readNumber("bestx", m_bestOutOf);
        KeyOf(m_identifierWords, document.AttributeGet("duplicate"), m_duplicate);
        KeyOf(m_calculationWords, document.AttributeGet("method"), m_calculateType);
        ReadRequirement(document);
    }
    QRV_CATCH("CMergeInfo::PrepareMerge()")
}

// Reads the optional FILTER child of the current RESULTS element. LevelDown and LevelUp pair up
// even when there is no filter, as PrepareMerge goes on searching for the next source at its own
// level.
void CMergeInfo::ReadItemFilter(CXmlDocument& document, CMergeItem& item) const {
    QRV_TRY {
        document.LevelDown();
        if (document.ElementFind("FILTER")) {
            const std::string name = document.AttributeGet("name");
            if (name == "pos" || name == "points") {
                item.m_filter = name == "pos" ? CMergeItem::kFilterPosition : CMergeItem::kFilterPoints;
                item.m_qualified = 0;
                item.m_min = Decimal(document.AttributeGet("min"));
                item.m_max = Decimal(document.AttributeGet("max"));
            } else if (name == "qualified") {
                // Type, percentage and maxpos are not read back, because CreateXML takes them from
                // the run again when it writes.
                item.m_filter = CMergeItem::kFilterQualified;
                item.m_qualified = 1;
            } else if (name == "field") {
                item.m_field = document.AttributeGet("field");
                item.m_filter = item.m_field == "class" ? CMergeItem::kFilterClass : CMergeItem::kFilterField;
                item.m_qualified = 0;
                // The item may already hold values when its id appears twice in the definition;
                // without clearing, both lists would run together.
                item.m_values.clear();
                // Values are numbered from value0 without gaps, and the first empty one ends the
                // list: with value0 "A" and value1 "B", the empty value2 stops the loop after two.
                for (int i = 0;; ++i) {
                    std::string value = document.AttributeGet(("value" + std::to_string(i)).c_str());
                    if (value.empty())
                        break;
                    item.m_values.push_back(std::move(value));
                }
            }
        }
        document.LevelUp();
    }
    QRV_CATCH("CMergeInfo::ReadItemFilter()")
}

// Counterpart of the requirement part of CreateCollectorXML, called while COLLECTOR is the current
// element. Without a FILTER child the requirement members keep their values; an unknown name or
// type leaves the requirement as it is.
void CMergeInfo::ReadRequirement(CXmlDocument& document) {
    QRV_TRY {
        document.LevelDown();
        if (document.ElementFind("FILTER")) {
            const std::string name = document.AttributeGet("name");
            if (name == "qualified") {
                const std::string type = document.AttributeGet("type");
                const std::string percentage = document.AttributeGet("percentage");
                if (type == "bestlaptime") {
                    m_requirement = kRequireBestLapPercent;
                    // The percentage is passed on as text rather than converted to a number, and
                    // CreateCollectorXML writes the member back directly.
                    m_requirementValue = percentage;
                } else if (type == "bestlaptime_topx") {
                    m_requirement = kRequireBestLapTopXPercent;
                    m_requirementValue = percentage;
                    m_topX = Decimal(document.AttributeGet("topx"));
                } else if (type == "laps") {
                    m_requirement = kRequireLapsPercentUp;
                    m_requirementValue = percentage;
                } else if (type == "lapsdown") {
                    m_requirement = kRequireLapsPercentDown;
                    m_requirementValue = percentage;
                } else if (type == "minlaptime") {
                    m_requirement = kRequireMinimumLapTime;
                    m_minimumLapTime = StringToTime(document.AttributeGet("laptime"));
                } else if (type == "minbestlaptime") {
                    // A second spelling that is only read: its "time" is a plain decimal number,
                    // not formatted time text. Saving the merge again writes it as "minlaptime"
                    // with "laptime".
                    m_requirement = kRequireMinimumLapTime;
                    m_minimumLapTime = std::strtoll(document.AttributeGet("time").c_str(), nullptr, 10);
                } else if (type == "minlaps") {
                    m_requirement = kRequireMinimumLaps;
                    // "minlaps" wins over "laps" when both are present; CreateCollectorXML writes
                    // only "laps".
                    const std::string runSpelling = document.AttributeGet("minlaps");
                    m_minimumLaps =
                        Decimal(runSpelling.empty() ? document.AttributeGet("laps") : runSpelling);
                }
            } else if (name == "pos") {
                // Reverses the step in CreateCollectorXML: a stored max of 10 gives 11 as the
                // first position that is not qualified. The stored min is not read, as it is
                // written as 1 each time.
                m_requirement = kRequirePosition;
                // Unsigned, so that a hostile "max" wraps instead of overflowing.
                m_notQualifiedFrom =
                    static_cast<int>(static_cast<std::uint32_t>(Decimal(document.AttributeGet("max"))) + 1u);
            }
            // Applies to both the "qualified" and the "pos" form, so it is read after the
            // branches; empty text gives 0.
            m_keepNotQualified = Decimal(document.AttributeGet("keep_not_qualified"));
        }
        document.LevelUp();
    }
    QRV_CATCH("CMergeInfo::ReadRequirement()")
}
