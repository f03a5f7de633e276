// A race on a real result table with one server view of its run and the test clients that
// follow the view by decoding what it sends: passings of competitors at seconds after the
// harness's ten o'clock, the run's passings arriving as a whole or live, the data manager's
// changes of the run and its competitors.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/ViewWire.h"
#include "server/results/ResultTable.h"
#include "server/results/ViewGenerator.h"
#include "server/results/tests/RaceHarness.h"
#include "server/results/tests/ViewTestSupport.h"
#include "server/views/ResultViews.h"

namespace resultviewtest {

using racetest::Driver;
using racetest::kRunID;
using racetest::kSecond;
using racetest::kT0;
using racetest::Passing;
using racetest::RaceHarness;
using racetest::RunSetup;
using viewtest::kConsole;
using viewtest::ViewClients;
using viewtest::ViewCopy;

inline constexpr DWORD kClientProcess = 0x5555;
inline constexpr DWORD kClientComputer = 0x0200007F;

inline QRVTIME At(double seconds) {
    return kT0 + static_cast<QRVTIME>(seconds * static_cast<double>(kSecond));
}

// Laps of one competitor at the given seconds.
inline void AddLaps(std::vector<CModifyPassing>& passings, DWORD& id, int competitor,
                    const std::vector<double>& at) {
    for (double seconds : at)
        passings.push_back(Passing(id++, competitor, At(seconds)));
}

// A competitor with names, a car registration and transponder 1000 + id.
inline CModifyCompetitor Named(DWORD id, const std::string& className, const std::string& last,
                               BYTE status = 0, BYTE flags = 0) {
    CModifyCompetitor competitor = Driver(id, className);
    competitor.SetLastName(last);
    competitor.SetFirstName("F" + std::to_string(id));
    competitor.SetCarRegistration("CAR" + std::to_string(id));
    competitor.SetStatus(status);
    competitor.SetFlags(flags);
    competitor.SetTransponder(0, 1000 + id);
    return competitor;
}

inline RunSetup Race(std::vector<CModifyCompetitor> competitors, BYTE type = kRunTypeRace) {
    RunSetup setup;
    setup.type = type;
    setup.competitors = std::move(competitors);
    return setup;
}

// One race with a view of its run and a client that follows it.
template <class TView>
class TViewedRace {
public:
    explicit TViewedRace(const RunSetup& setup) : m_harness(std::make_unique<RaceHarness>(setup)) {}

    // Opens the view with the parameters (the run's id added) as client view `id`.
    TView& Open(CParameters parameters = {}, DWORD id = 1, DWORD runId = kRunID, const char* name = "") {
        parameters.Add("UniqueID", runId);
        m_view = std::make_unique<TView>(&m_module, &m_harness->Data());
        m_view->Initialize(parameters, name);
        Connect(id);
        return *m_view;
    }
    void Connect(DWORD id) {
        auto request =
            rmtest::MessageFrom(ViewMessage::kViewAttach, {}, kConsole, kClientProcess, kClientComputer);
        const CViewConnection connection = m_view->Connect(*request, id);
        m_view->SendViewStructure(connection);
        m_view->SendViewData(connection);
        Deliver();
    }
    // The run's passings arrive as a whole: the table computes and tells its views.
    void Load(const std::vector<CModifyPassing>& passings) {
        m_harness->DeliverPassings(passings);
        Deliver();
    }
    // The table computes every result afresh from the passings it holds, as after a reload.
    void Recompute() {
        m_harness->Table().OnAllPassings();
        Deliver();
    }
    // Live passings, one data-manager message each, and a timer tick after each.
    void Live(const std::vector<CModifyPassing>& passings) {
        for (const CModifyPassing& passing : racetest::InIntakeOrder(passings)) {
            m_harness->DeliverPassings({passing}, DataMessage::kPassingsAdd);
            m_harness->Table().OnTimer();
            Deliver();
        }
    }
    // The data manager's modification of the run with these parameters.
    void SetRunParameters(const std::vector<std::pair<std::string, std::string>>& parameters) {
        CModifyRun run;
        run = m_harness->Table();
        for (const auto& [name, value] : parameters)
            run.SetParameterString(name, value);
        auto message = racetest::FromDataManager(DataMessage::kRunModify);
        run.RunToMessage(*message);
        message->Reset();
        m_harness->Process(*message);
    }
    // The data manager's modification of the run with these flags.
    void SetRunFlags(WORD flags) {
        CModifyRun run;
        run = m_harness->Table();
        run.SetFlags(flags);
        auto message = racetest::FromDataManager(DataMessage::kRunModify);
        run.RunToMessage(*message);
        message->Reset();
        m_harness->Process(*message);
    }
    // The data manager's change of competitors of the run (added, modified or removed: the
    // code), then `ticks` of the timer (by default until the replay it scheduled has run).
    void ChangeCompetitors(WORD code, const std::vector<CModifyCompetitor>& competitors,
                           int ticks = CResultTable::kRecalculateTicks) {
        auto message = racetest::FromDataManager(code);
        *message << kRunID << static_cast<int>(competitors.size());
        for (const CModifyCompetitor& competitor : competitors) {
            if (code == DataMessage::kCompetitorsRemove)
                *message << competitor.GetID();
            else
                competitor.CompetitorToMessage(*message);
        }
        message->Reset();
        m_harness->Process(*message);
        for (int tick = 0; tick < ticks; ++tick)
            m_harness->Table().OnTimer();
        Deliver();
    }
    void Deliver() {
        for (const auto& message : m_module.operations.sent) {
            if (!m_raw) {
                m_clients.Apply(*message);
                continue;
            }
            if (!ViewMessage::RowsKind(message->GetCode()))
                continue;
            CMessage copy(message->GetCode(), 0, 0, 0);
            copy = *message;
            rawRows.push_back(MessageToViewRows(copy, m_view->GetColumns()));
            EXPECT_EQ(copy.GetBytesLeft(), 0u) << "bytes after the last row";
        }
        m_module.operations.sent.clear();
    }
    // From now on the rows messages are only decoded into rawRows, for a view whose rows may
    // share an id within one message, which the client copies refuse.
    void KeepRaw() { m_raw = true; }
    std::vector<CViewRows> rawRows;

    ViewCopy& Copy(DWORD id = 1) { return m_clients.Copy(kConsole, id); }
    // What a client of a view opened now with the parameters gets: every row worked out afresh
    // from the table as it stands. The view goes again at once.
    ViewCopy FreshCopy(CParameters parameters = {}) {
        parameters.Add("UniqueID", kRunID);
        FakeModule module;
        TView view(&module, &m_harness->Data());
        view.Initialize(parameters, "");
        auto request =
            rmtest::MessageFrom(ViewMessage::kViewAttach, {}, kConsole, kClientProcess, kClientComputer);
        const CViewConnection connection = view.Connect(*request, 1);
        view.SendViewStructure(connection);
        view.SendViewData(connection);
        ViewClients clients;
        for (const auto& message : module.operations.sent)
            clients.Apply(*message);
        return clients.Copy(kConsole, 1);
    }
    TView& View() { return *m_view; }
    RaceHarness& Harness() { return *m_harness; }
    void CloseView() { m_view.reset(); }
    // The mirror goes, with the run's table, while the view lives on.
    void DropHarness() { m_harness.reset(); }

private:
    std::unique_ptr<RaceHarness> m_harness;
    FakeModule m_module;
    ViewClients m_clients;
    std::unique_ptr<TView> m_view;
    bool m_raw = false;
};

// Every name, once the result views are registered, makes the catalogue create a view of the run
// with its columns for a client.
inline void ExpectCatalogued(const std::vector<std::string>& names, const RunSetup& setup) {
    RegisterResultViews();
    RaceHarness harness(setup);
    FakeModule module;
    CViewGenerator generator(&module, &harness.Data());
    ViewClients clients;
    DWORD id = 1;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const CParameters parameters("UniqueID", static_cast<DWORD>(kRunID));
        auto request =
            rmtest::MessageFrom(ViewMessage::kViewAttach, viewtest::ConnectBody(name, id, parameters),
                                kConsole, kClientProcess, kClientComputer);
        EXPECT_EQ(generator.ProcessMessage(*request), nullptr);
        for (const auto& message : module.operations.sent)
            clients.Apply(*message);
        module.operations.sent.clear();
        const ViewCopy& copy = clients.Copy(kConsole, id++);
        EXPECT_FALSE(copy.gone);
        EXPECT_FALSE(copy.columns.empty());
        EXPECT_NE(generator.FindView(name, parameters), nullptr);
    }
    EXPECT_EQ(generator.GetViewCount(), static_cast<int>(names.size()));
}

// One cell as text: the text, the number, the real or the time, whichever its type uses.
inline std::string CellText(const CViewCell& cell) {
    switch (cell.type) {
        case kColumnText:
            return cell.text;
        case kColumnDouble:
            return std::to_string(cell.real);
        case kColumnTime:
        case kColumnDifference:
            return std::to_string(cell.time);
        case kColumnInteger:
            return std::to_string(cell.GetInteger());
        default:
            return std::to_string(cell.number);
    }
}

// Every row as text, the columns named, in the copy's row order by mark (stable).
inline std::vector<std::string> Describe(const ViewCopy& copy, const std::vector<std::string>& skipped = {}) {
    std::vector<const CViewRowRecord*> rows;
    for (const CViewRowRecord& row : copy.rows)
        rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CViewRowRecord* a, const CViewRowRecord* b) { return a->mark < b->mark; });
    std::vector<std::string> lines;
    for (const CViewRowRecord* row : rows) {
        std::string line = std::to_string(row->rowId) + " g" + std::to_string(row->groupId) + " m" +
                           std::to_string(row->mark);
        for (size_t i = 0; i < copy.columns.size(); ++i) {
            const std::string& key = copy.columns[i].GetKey();
            if (std::find(skipped.begin(), skipped.end(), key) != skipped.end())
                continue;
            line +=
                " " + (key.rfind("lgHeader_", 0) == 0 ? key.substr(9) : key) + "=" + CellText(row->cells[i]);
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace resultviewtest
