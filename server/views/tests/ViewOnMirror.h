// Views made straight on a result manager's mirror, each followed by one console client that
// decodes what the view sends (ViewClients), and a mirror built from the records a case lists:
// tracks, events with their competitors, runs and merges, written by the records' own writers as
// the data manager's complete data set.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datamodel/BaseCompetitor.h"
#include "datamodel/BaseEvent.h"
#include "datamodel/BaseMerge.h"
#include "datamodel/BaseRun.h"
#include "datamodel/BaseTrack.h"
#include "datamodel/tests/FakeModule.h"
#include "kernel/Format.h"
#include "server/results/BaseView.h"
#include "server/results/tests/RaceHarness.h"
#include "server/results/tests/ViewTestSupport.h"

namespace viewtest {

// One view on the data root and the console's copy of it (client view id 1).
class ViewOnMirror {
public:
    // Hands what the view sent to the client copy.
    void Deliver() {
        for (const auto& message : m_module.operations.sent)
            m_clients.Apply(*message);
        m_module.operations.sent.clear();
    }
    ViewCopy& Copy() { return m_clients.Copy(kConsole, 1); }
    CBaseView& View() { return *m_view; }
    CBaseModule* Module() { return &m_module; }

    // Makes a view of the class on the data root with a module of its own.
    template <class View>
    static std::unique_ptr<ViewOnMirror> Open(CData& data, const std::string& name, CParameters parameters) {
        auto opened = std::unique_ptr<ViewOnMirror>(new ViewOnMirror());
        opened->m_view = std::make_unique<View>(&opened->m_module, &data);
        opened->Start(name, parameters);
        return opened;
    }

private:
    ViewOnMirror() = default;
    void Start(const std::string& name, const CParameters& parameters) {
        m_view->Initialize(parameters, name);
        auto request =
            rmtest::MessageFrom(ViewMessage::kViewAttach, {}, kConsole, kClientProcess, kClientComputer);
        const CViewConnection connection = m_view->Connect(*request, 1);
        m_view->SendViewStructure(connection);
        m_view->SendViewData(connection);
        Deliver();
    }

    FakeModule m_module;
    ViewClients m_clients;
    std::unique_ptr<CBaseView> m_view;
};

// The texts of every cell of each row, in the copy's row order, separated by "|"; numbers in
// decimal, times through TimeToString ("none" for unset) and differences through GapToString, both
// with 3 decimals.
inline std::vector<std::string> CellTexts(const ViewCopy& copy) {
    std::vector<std::string> lines;
    for (const CViewRowRecord& row : copy.rows) {
        std::string line;
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const CViewCell& cell = row.cells[i];
            if (i > 0)
                line += "|";
            switch (cell.type) {
                case kColumnText:
                    line += cell.text;
                    break;
                case kColumnTime:
                    line +=
                        cell.time == QRVTIME_NONE ? std::string("none") : TimeToString(cell.time, true, 3);
                    break;
                case kColumnDifference:
                    line += GapToString(cell.time, false, true, 3);
                    break;
                case kColumnTransponders: {
                    line += "tx";
                    for (DWORD number : cell.transponders)
                        line += " " + std::to_string(number);
                    break;
                }
                case kColumnInteger:
                    line += std::to_string(static_cast<int>(cell.number));
                    break;
                default:
                    line += std::to_string(cell.number);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// The records of a mirror; events carry their competitors.
struct MirrorEvent {
    CModifyEvent event;
    std::vector<CModifyCompetitor> competitors;
};

// Shared, since the editable records are not copied.
struct MirrorRecords {
    std::vector<std::shared_ptr<CModifyTrack>> tracks;
    std::vector<std::shared_ptr<MirrorEvent>> events;
    std::vector<std::shared_ptr<CModifyRun>> runs;
    std::vector<std::shared_ptr<CModifyMerge>> merges;
};

// The mirror of the result manager filled with the records.
class RecordMirror {
public:
    explicit RecordMirror(const MirrorRecords& records) {
        m_comm = std::make_unique<CRMDataComm>(m_services, &m_callback);
        auto message = racetest::FromDataManager(DataMessage::kGetAll);
        CKXBuffer& body = *message;
        for (int list = 0; list < 4; ++list)
            body << DWORD{0};
        body << static_cast<DWORD>(records.tracks.size());
        for (const auto& track : records.tracks) {
            track->TrackToMessage(body);
            body << DWORD{0} << DWORD{0} << DWORD{0};  // timelines, sections, track records
        }
        body << static_cast<DWORD>(records.events.size());
        for (const auto& event : records.events) {
            event->event.EventToMessage(body);
            body << static_cast<int>(event->competitors.size());
            for (const CModifyCompetitor& competitor : event->competitors)
                competitor.CompetitorToMessage(body);
        }
        body << static_cast<DWORD>(records.runs.size());
        for (const auto& run : records.runs) {
            run->RunToMessage(body);
            body << DWORD{0} << int{0} << DWORD{0};  // ranges, competitors, announcements
        }
        body << static_cast<DWORD>(records.merges.size());
        for (const auto& merge : records.merges) {
            merge->MergeToMessage(body);
            body << DWORD{0} << DWORD{0};  // rows, announcements
        }
        body << DWORD{0} << DWORD{0};  // translations, championships
        message->Reset();
        m_comm->ProcessMessage(*message);
    }
    CData& Data() { return *m_comm->GetData(); }

private:
    racetest::HarnessServices m_services;
    QuietCallback m_callback;
    std::unique_ptr<CRMDataComm> m_comm;
};

}  // namespace viewtest
