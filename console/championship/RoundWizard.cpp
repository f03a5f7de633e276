/*
 * Supplies the new round wizard with its event list and round texts, and tracks its page and the
 * round it adds. Whatever the source, ResultText, PointsFileText or ManualRoundText yields a text
 * that goes through CNewRoundFlow::NextWithText, the one place where a round enters the
 * championship. That round is added before the classes page appears, so Back from that page and
 * Cancel have to delete it again through TakeBack. An absent text keeps the wizard on its page,
 * while an empty one lets it finish without a round.
 */
#include "console/championship/RoundWizard.h"

#include <QtCore/QDateTime>
#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

#include "client/RMComm.h"
#include "common/XmlDocument.h"
#include "console/championship/PointsAssigner.h"
#include "console/championship/model/Championship.h"
#include "console/championship/model/Round.h"
#include "console/importexport/ImportExportLaunch.h"
#include "controls/TextCodec.h"
#include "datamodel/Event.h"
#include "datamodel/Merge.h"
#include "datamodel/Run.h"
#include "kernel/QRVException.h"

namespace RoundWizard {

namespace {

constexpr DWORD kNoParent = 0xFFFFFFFF;

// The unsigned seconds are widened to 64 bits first, so moments after January 2038 do not turn
// negative.
QDateTime LocalMoment(DWORD localSeconds) {
    // The record holds local wall-clock seconds: read them back without a zone shift.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(localSeconds), Qt::UTC);
}

// The id settles ties of date and name, so two distinct events do not compare equal and the order
// is the same on each call.
bool NewestFirst(const SEvent& a, const SEvent& b) {
    if (a.date != b.date)
        return a.date > b.date;
    if (a.name != b.name)
        return a.name < b.name;  // byte order, a prefix first
    return a.id < b.id;
}

}  // namespace

// Copies child and deleted events too: TopLevelEvent needs the children to climb from, and
// EventItems does its own filtering.
std::vector<SEvent> ReadEvents(CRMComm& client) {
    QRV_TRY {
        std::vector<SEvent> events;
        for (Cevent* event = client.EventGetHead(); event != nullptr; event = client.EventGetNext())
            events.push_back({event->GetID(), event->GetParentEventID(), event->GetFlags(),
                              event->GetStartDate(), event->GetName()});
        return events;
    }
    QRV_CATCH("ReadEvents()")
}

// Climbs from parent to parent: event 5 under event 3, which has no parent, gives 3. An id that is
// not in the list is returned as it stands, so -1 stays -1. In a circular chain the step limit
// ends the walk at some id of the circle.
long long TopLevelEvent(const std::vector<SEvent>& events, long long eventId) {
    long long id = eventId;
    // A broken parent chain must not loop: no chain is longer than the list.
    for (std::size_t step = 0; step <= events.size(); ++step) {
        auto found = std::find_if(events.begin(), events.end(), [id](const SEvent& event) {
            return static_cast<long long>(event.id) == id;
        });
        if (found == events.end() || found->parentId == kNoParent)
            return id;
        id = found->parentId;
    }
    return id;
}

std::string LongDate(DWORD localSeconds, const QLocale& locale) {
    return FromQString(locale.toString(LocalMoment(localSeconds).date(), QLocale::LongFormat));
}

// The list is taken by value, so erasing and sorting leave the caller's copy whole for
// TopLevelEvent.
std::vector<SEventItem> EventItems(std::vector<SEvent> events, const QLocale& locale) {
    QRV_TRY {
        std::erase_if(events, [](const SEvent& event) {
            return event.parentId != kNoParent || (event.flags & 1) != 0 || event.id == kCompetitorDatabase;
        });
        std::sort(events.begin(), events.end(), NewestFirst);
        std::vector<SEventItem> items;
        int year = 0;
        for (const SEvent& event : events) {
            const int eventYear = LocalMoment(event.date).date().year();
            // Relies on the newest-first order: events of 2024, 2024 and 2023 give two headers,
            // one before the first event and one before the third. In unsorted input a year could
            // get several headers. The start value 0 matches no event's year, so the first event
            // opens a header.
            if (eventYear != year) {
                items.push_back({std::to_string(eventYear), 0, -1});
                year = eventYear;
            }
            items.push_back(
                {event.name + ", " + LongDate(event.date, locale), 3, static_cast<long long>(event.id)});
        }
        return items;
    }
    QRV_CATCH("EventItems()")
}

int FindEventItem(const std::vector<SEventItem>& items, long long eventId) {
    // Year headers carry -1 as their data, so without this check a search for -1, meaning no
    // event, would find the first header.
    if (eventId < 0)
        return -1;
    for (std::size_t index = 0; index < items.size(); ++index)
        if (items[index].data == eventId)
            return static_cast<int>(index);
    return -1;
}

// The run bit is tested first, so an id is looked up in one of the two collections, not both. An
// id with neither bit, such as an event's, gives false.
bool HasPointsAssigned(CRMComm& client, long long recordId) {
    QRV_TRY {
        if (recordId < 0)
            return false;
        const auto id = static_cast<DWORD>(recordId);
        if ((id & kRunBit) != 0) {
            const CRun* run = client.RunFind(id);
            return run != nullptr && !run->GetParameterString(CPoints::kPointsScheme).empty();
        }
        if ((id & kMergeBit) != 0) {
            const CMerge* merge = client.MergeFind(id);
            return merge != nullptr && !merge->GetSettings().GetString(CPoints::kPointsScheme).empty();
        }
        return false;
    }
    QRV_CATCH("HasPointsAssigned()")
}

// Loads the text into a local round, so the championship is not touched by the question. The
// comparison with 0.0 is exact: a single 0.5 gives false. A competitor without result rows counts
// as holding zero.
bool HoldsOnlyZeroPoints(const std::string& text) {
    QRV_TRY {
        CXmlDocument document;
        document.DocumentParse(text);
        document.PositionReset();
        if (!document.DocumentIsValid() || !document.ElementFind("round"))
            return false;
        CRound round;
        round.Load(document);
        if (round.CompetitorGetCount() == 0)
            return false;
        for (int index = 0; index < round.CompetitorGetCount(); ++index) {
            const CCompetitor* competitor = round.CompetitorGetAt(index);
            for (int row = 0; row < competitor->ResultGetCount(); ++row)
                if (competitor->ResultGetAt(row)->points != 0.0)
                    return false;
        }
        return true;
    }
    QRV_CATCH("HoldsOnlyZeroPoints()")
}

// Run and merge ids are told apart by their bits as in HasPointsAssigned; a negative id or one
// with neither bit gives an empty name.
std::string RecordName(CRMComm& client, long long recordId) {
    QRV_TRY {
        if (recordId < 0)
            return {};
        const auto id = static_cast<DWORD>(recordId);
        if ((id & kRunBit) != 0) {
            const CRun* run = client.RunFind(id);
            return run != nullptr ? run->GetName() : std::string();
        }
        const CMerge* merge = (id & kMergeBit) != 0 ? client.MergeFind(id) : nullptr;
        return merge != nullptr ? merge->GetName() : std::string();
    }
    QRV_CATCH("RecordName()")
}

// NextWithText treats the two empty-looking answers differently: none keeps the wizard on the
// page, an empty string lets it finish.
std::optional<std::string> ResultText(long long recordId, CLauncher* launcher) {
    QRV_TRY {
        if (recordId < 0 || (recordId & (kRunBit | kMergeBit)) == 0)
            return std::nullopt;
        return launcher != nullptr ? importexportlaunch::GetPointsXML(*launcher, static_cast<DWORD>(recordId))
                                   : std::string();
    }
    QRV_CATCH("ResultText()")
}

std::optional<std::string> PointsFileText(const std::filesystem::path& path) {
    QRV_TRY {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return std::nullopt;
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return std::nullopt;
        std::string text;
        char buffer[65536];
        while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
            // The last block is usually short and makes the read fail, yet its bytes count: 70000
            // bytes arrive as 65536 and then 4464, and a third read with nothing ends the loop.
            text.append(buffer, static_cast<std::size_t>(file.gcount()));
            // Checked on the bytes really read, so a file that grows meanwhile is refused too, and
            // memory use stays within one block of the limit. A file of exactly the limit passes.
            if (text.size() > kPointsFileLimit)
                return std::nullopt;
        }
        if (file.bad())
            return std::nullopt;
        return text;
    }
    QRV_CATCH("PointsFileText()")
}

// Builds a document instead of a round object so that the manual source takes the same path as the
// others. LevelDown puts the result inside the round element; without it the two would be
// siblings.
std::string ManualRoundText(const std::string& name) {
    QRV_TRY {
        CXmlDocument document;
        document.ElementAdd("round");
        document.AttributeSet("name", name);
        document.LevelDown();
        document.ElementAdd("result");
        document.AttributeSet("name", std::string("R1"));
        document.AttributeSet("shortname", std::string("R1"));
        return document.DocumentGet();
    }
    QRV_CATCH("ManualRoundText()")
}

std::string ImportDate(std::time_t moment) {
    char text[64] = {};
    // ctime_r needs room for at least 26 characters and fills the caller's buffer, not a shared
    // one. A failed conversion gives an empty date.
    if (ctime_r(&moment, text) == nullptr)
        return std::string();
    return text;
}

// Competitors without a class are counted under the empty name, as a row of their own. No round
// gives no rows, which NextWithText takes as nothing to choose.
std::vector<std::pair<std::string, int>> ClassCounts(CRound* round) {
    QRV_TRY {
        std::map<std::string, int> counts;
        if (round != nullptr)
            for (int index = 0; index < round->CompetitorGetCount(); ++index)
                ++counts[round->CompetitorGetAt(index)->className];
        return {counts.begin(), counts.end()};
    }
    QRV_CATCH("ClassCounts()")
}

// ---- CNewRoundFlow ---------------------------------------------------------------------------

namespace {

// Shared by NextFromSource and Back, so going back from the classes page lands on the page the
// wizard came from.
int PageOf(ESource source) {
    switch (source) {
        case ESource::kPointsFile:
            return kPagePointsFile;
        case ESource::kResult:
            return kPageRunOrMerge;
        default:
            return kPageManual;
    }
}

}  // namespace

CNewRoundFlow::EStep CNewRoundFlow::NextFromSource() {
    m_page = PageOf(m_source);
    return EStep::kPage;
}

CNewRoundFlow::EStep CNewRoundFlow::NextWithText(const std::optional<std::string>& text, std::time_t now) {
    QRV_TRY {
        if (!text)
            return EStep::kStay;
        CXmlDocument document;
        document.DocumentParse(*text);
        document.PositionReset();
        if (document.DocumentIsValid() && document.ElementFind("round")) {
            // Reached after the text has proved to hold a round element, so unusable text leaves
            // no empty round behind. The import date is set after loading, so the value given here
            // is the one that stays.
            m_round = m_championship->RoundGetNew();
            m_round->Load(document);
            m_round->importdate = ImportDate(now);
        }
        if (m_source == ESource::kManual)
            return EStep::kFinish;
        m_page = kPageClasses;
        m_classes = ClassCounts(m_round);
        return m_classes.size() <= 1 ? EStep::kFinish : EStep::kPage;
    }
    QRV_CATCH("CNewRoundFlow::NextWithText()")
}

// Filtering changes the added round itself, so unchecked classes are gone from it afterwards. An
// empty choice is refused before the round is touched.
CNewRoundFlow::EStep CNewRoundFlow::NextWithClasses(const std::vector<std::string>& checked) {
    QRV_TRY {
        if (checked.empty())
            return EStep::kStay;
        if (m_round != nullptr)
            m_round->FilterClasses(checked);
        return EStep::kFinish;
    }
    QRV_CATCH("CNewRoundFlow::NextWithClasses()")
}

void CNewRoundFlow::Back() {
    QRV_TRY {
        if (m_page != kPageClasses) {
            // Leaving a source's page for the source page keeps the chosen source and touches no
            // round.
            m_page = kPageSource;
            return;
        }
        m_page = PageOf(m_source);
        TakeBack();
    }
    QRV_CATCH("CNewRoundFlow::Back()")
}

void CNewRoundFlow::Cancel() {
    TakeBack();
}

// Clearing the pointer makes a second call harmless: Cancel after Back finds no round and does not
// delete it twice. Going forward again adds a fresh round and counts its classes anew.
void CNewRoundFlow::TakeBack() {
    if (m_round != nullptr)
        m_championship->RoundDelete(m_round);
    m_round = nullptr;
    m_classes.clear();
}

}  // namespace RoundWizard
