// The decisions of the new round wizard (RoundDialogs.h), kept apart from its window: the order
// of the event list, the texts a round is read from, the pages the wizard walks and the round it
// adds to the championship and takes back again.
//
// A round comes from the points export of a run or merge, from a points file or by hand. Every
// source ends as the text of one round document; a text without a top-level "round" element adds
// no round, and the wizard still finishes. A points file is outside input: it is read only up to
// kPointsFileLimit bytes and parsed by the bounded document parser (common/XmlDocument.h).
//
// Ownership: the flow lends the championship and owns nothing; the round it added belongs to the
// championship. Threads: the user-interface thread.
#pragma once

#include <QtCore/QLocale>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

class CChampionship;
class CLauncher;
class CRMComm;
class CRound;

namespace RoundWizard {

// Page codes of the wizard.
enum EPage { kPageSource = -1, kPageRunOrMerge = 0, kPagePointsFile = 1, kPageManual = 2, kPageClasses = 3 };
enum class ESource { kResult, kPointsFile, kManual };

// Bigger files are refused: no points export comes near it.
inline constexpr std::uintmax_t kPointsFileLimit = 16u * 1024u * 1024u;
// Record id bits of a run and of a merge.
inline constexpr DWORD kRunBit = 0x40000000;
inline constexpr DWORD kMergeBit = 0x20000000;
// The competitor database, never a place for a round.
inline constexpr DWORD kCompetitorDatabase = 0x80000000;

// An event as the combo needs it.
struct SEvent {
    DWORD id = 0;
    DWORD parentId = 0xFFFFFFFF;
    BYTE flags = 0;
    // Local seconds since 1970.
    DWORD date = 0;
    std::string name;
};

// A combo entry: a year header (data -1, indent 0) or an event (its id, indent 3).
struct SEventItem {
    std::string text;
    int indent = 0;
    long long data = -1;
};

// Every event of the client.
std::vector<SEvent> ReadEvents(CRMComm& client);
// The top-level event of `eventId` (itself when it has no parent, -1 when unknown).
long long TopLevelEvent(const std::vector<SEvent>& events, long long eventId);
// The top-level, undeleted events newest first (equal dates by name), each year under a header.
std::vector<SEventItem> EventItems(std::vector<SEvent> events, const QLocale& locale);
// The entry of that event, -1 when not listed.
int FindEventItem(const std::vector<SEventItem>& items, long long eventId);
// The long date of local seconds in the locale's form.
std::string LongDate(DWORD localSeconds, const QLocale& locale);

// Whether points were assigned to that run or merge (the points wizard records its choice as
// the "PointsScheme" parameter); false for an id the mirror lacks.
bool HasPointsAssigned(CRMComm& client, long long recordId);
// A round text whose competitors all hold 0 points in every result (and that has competitors).
bool HoldsOnlyZeroPoints(const std::string& text);
// The name of that run or merge, empty when the mirror lacks it.
std::string RecordName(CRMComm& client, long long recordId);

// The round text of the points export of a run or merge; none for any other id (the wizard
// stays). Without a points export the text is empty.
std::optional<std::string> ResultText(long long recordId, CLauncher* launcher);
// The whole file; none when it cannot be read or is bigger than kPointsFileLimit.
std::optional<std::string> PointsFileText(const std::filesystem::path& path);
// A round named `name` (kept exactly) with the one result "R1" and no competitors.
std::string ManualRoundText(const std::string& name);
// The moment as the C library's ctime writes it: 24 characters and a line feed.
std::string ImportDate(std::time_t moment);

// The competitors of a round counted per class, in byte order of the class.
std::vector<std::pair<std::string, int>> ClassCounts(CRound* round);

// The pages of one wizard run and the round it adds.
class CNewRoundFlow {
public:
    enum class EStep { kStay, kPage, kFinish };

    explicit CNewRoundFlow(CChampionship* championship) : m_championship(championship) {}

    int GetPage() const { return m_page; }
    bool IsBackEnabled() const { return m_page != kPageSource; }
    void SetSource(ESource source) { m_source = source; }
    ESource GetSource() const { return m_source; }
    // The round this wizard added and may still take back.
    CRound* GetNewRound() const { return m_round; }
    // The rows of the classes page, counted when the page was entered.
    const std::vector<std::pair<std::string, int>>& GetClassRows() const { return m_classes; }

    // Source page: on to the page of the chosen source.
    EStep NextFromSource();
    // Pages 0 to 2: the round text of the page's source, none when the page cannot go on.
    EStep NextWithText(const std::optional<std::string>& text, std::time_t now);
    // Classes page: keeps the competitors of the checked classes; stays with none checked.
    EStep NextWithClasses(const std::vector<std::string>& checked);
    // Back to the source page; from the classes page back to the page of the source, the added
    // round taken back.
    void Back();
    // The added round is taken back.
    void Cancel();

private:
    void TakeBack();

    CChampionship* m_championship;
    CRound* m_round = nullptr;
    int m_page = kPageSource;
    ESource m_source = ESource::kResult;
    std::vector<std::pair<std::string, int>> m_classes;
};

}  // namespace RoundWizard
