/*
 * Turns clients' view messages into shared view objects and keeps those objects until their last
 * connection goes. A connect looks the name up in a table of creator functions, reuses a view with
 * equal parameters or builds one, then sends structure and data to the new connection. Disconnects
 * and stopped modules run through the whole view list, and views that report themselves unused are
 * erased. The creator table is copied at construction from a fixed list and a process-wide
 * registry, so registration has to come before the generator that should use it.
 */
#include "server/results/ViewGenerator.h"

#include <algorithm>
#include <mutex>

#include "common/Parameters.h"
#include "datamodel/ViewWire.h"
#include "kernel/BaseModule.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"
#include "server/results/AnnouncementView.h"
#include "server/results/BaseView.h"
#include "server/results/CompetitorView.h"
#include "server/results/EventView.h"
#include "server/results/MergeView.h"
#include "server/results/RunView.h"
#include "server/results/TrackView.h"
#include "server/results/TxTranslationView.h"

namespace {

// The creators registered by the libraries above this one, by view name.
struct SRegisteredCreators {
    // Guards the map below, which generators read while being constructed and RegisterCreator
    // writes.
    std::mutex mutex;
    std::map<std::string, CViewGenerator::Creator> creators;
};

// The function-local static is built on first use, so registering works even during the start-up
// of other static objects.
SRegisteredCreators& RegisteredCreators() {
    static SRegisteredCreators registered;
    return registered;
}

// Gives each view class a plain function of the Creator type, so the table can hold function
// pointers.
template <class View>
std::unique_ptr<CBaseView> Create(CBaseModule* module, CData* data) {
    return std::make_unique<View>(module, data);
}

}  // namespace

// The registry is merged in last, so a registered creator replaces the entry of the same name,
// whether that is null or built in. The entries are copies: a later registration does not reach
// this generator.
CViewGenerator::CViewGenerator(CBaseModule* module, CData* data) : m_module(module), m_data(data) {
    QRV_TRY {
        m_viewTypes = {
            {"lgView_Tracks", &Create<CTrackView>},
            {"lgView_Events", &Create<CEventView>},
            {"lgView_Runs", &Create<CRunView>},
            {"lgView_Merges", &Create<CMergeView>},
            {"lgView_TxTranslations", &Create<CTxTranslationView>},
            {"lgView_Competitors", &Create<CCompetitorView>},
            {"lgView_Announcements", &Create<CAnnouncementView>},
            // FIXME: the views computed from result and merge tables come with those tables.
            {"lgView_RunInfo", nullptr},
            {"lgView_DriverCompetitors", nullptr},
            {"lgView_Results", nullptr},
            {"lgView_DriverResults", nullptr},
            {"lgView_ResultsOfLap", nullptr},
            {"lgView_LapTimes", nullptr},
            {"lgView_LapsOfComp", nullptr},
            {"lgView_LapsOfCompEx", nullptr},
            {"lgView_DebugLap", nullptr},
            {"lgView_PrintFooter", nullptr},
            {"lgView_PrintHeader", nullptr},
            {"lgView_PrintEventHeader", nullptr},
            {"lgView_EventSchedule", nullptr},
            {"lgView_EventClass", nullptr},
            {"lgView_Lapchart", nullptr},
            {"lgView_FlagInfo", nullptr},
            {"lgView_LeaderInfo", nullptr},
            {"lgView_MergeResults", nullptr},
            {"lgView_MergeInfo", nullptr},
        };
        SRegisteredCreators& registered = RegisteredCreators();
        std::lock_guard<std::mutex> lock(registered.mutex);
        for (const auto& [name, creator] : registered.creators)
            m_viewTypes[name] = creator;
    }
    QRV_CATCH("CViewGenerator::CViewGenerator()")
}

CViewGenerator::~CViewGenerator() {
    ClearData();
}

// The temporary generator only supplies the name list; its null module and data are stored but
// never used, since it holds no views. It must be built before the lock is taken, because its
// constructor locks the same mutex, which is not recursive.
bool CViewGenerator::RegisterCreator(const std::string& name, Creator creator) {
    // The catalogue's names are fixed; the list of a generator made without a registry says
    // which they are.
    const CViewGenerator catalogue(nullptr, nullptr);
    if (catalogue.m_viewTypes.count(name) == 0)
        return false;
    SRegisteredCreators& registered = RegisteredCreators();
    std::lock_guard<std::mutex> lock(registered.mutex);
    // Registering a name again replaces its earlier creator.
    registered.creators[name] = creator;
    return true;
}

std::vector<std::string> CViewGenerator::GetViewNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_viewTypes)
        names.push_back(entry.first);
    return names;
}

// Only the name list comes back as a return value. Connect and disconnect send their answers
// themselves and return null, as does an unknown code.
std::unique_ptr<CMessage> CViewGenerator::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case ViewMessage::kViewsAll:
                return OnAllViews(message);
            case ViewMessage::kViewAttach:
                ViewConnect(message);
                return nullptr;
            case ViewMessage::kViewDetach:
                ViewDisconnect(message);
                return nullptr;
            default:
                return nullptr;
        }
    }
    QRV_CATCH("CViewGenerator::ProcessMessage()")
}

// Writes the count, then that many names. Names with a null creator are listed too, although a
// connect to them is refused.
std::unique_ptr<CMessage> CViewGenerator::OnAllViews(const CMessage& message) const {
    QRV_TRY {
        auto reply = std::make_unique<CMessage>(ViewMessage::kViewsAll, message);
        *reply << static_cast<DWORD>(m_viewTypes.size());
        for (const auto& entry : m_viewTypes)
            *reply << entry.first;
        return reply;
    }
    QRV_CATCH("CViewGenerator::OnAllViews()")
}

// The message is read in wire order: name, client view id, then the parameters from what is left.
// The connection limit is checked before the search for a shared view, so it also covers joining
// an existing one: with 255 connections held another is accepted, with 256 it is refused.
void CViewGenerator::ViewConnect(CMessage& message) {
    QRV_TRY {
        std::string name;
        DWORD clientViewId = 0;
        message >> name >> clientViewId;
        const WORD type = message.GetSourceType();
        const DWORD process = message.GetSourceProcess();
        const DWORD computer = message.GetSourceComputer();
        auto viewType = m_viewTypes.find(name);
        if (viewType == m_viewTypes.end() || viewType->second == nullptr ||
            CountConnections(type, process, computer) >= kMaxConnectionsPerClient) {
            SendDisconnect(name, type, process, computer, clientViewId);
            return;
        }
        CParameters parameters;
        parameters.BufferToParameters(message);

        CBaseView* view = FindView(name, parameters);
        if (view == nullptr) {
            std::unique_ptr<CBaseView> created = viewType->second(m_module, m_data);
            if (created == nullptr)
                return;
            // The view joins the list only after it is initialised, so FindView never meets one
            // without its name and parameters.
            created->Initialize(parameters, name);
            m_views.push_back(std::move(created));
            view = m_views.back().get();
        }
        const CViewConnection connection = view->Connect(message, clientViewId);
        view->SendViewStructure(connection);
        view->SendViewData(connection);
    }
    QRV_CATCH("CViewGenerator::ViewConnect()")
}

// Each view is asked in turn, and a true result from Disconnect erases it. The name is read only
// to be echoed in the answer.
void CViewGenerator::ViewDisconnect(CMessage& message) {
    QRV_TRY {
        std::string name;
        DWORD clientViewId = 0;
        message >> name >> clientViewId;
        // The client's id is taken as it is: 0xFFFFFFFF is its own "any of mine", one per view.
        std::erase_if(m_views, [&](const std::unique_ptr<CBaseView>& view) {
            return view->Disconnect(message.GetSourceType(), message.GetSourceProcess(),
                                    message.GetSourceComputer(), clientViewId);
        });
        SendDisconnect(name, message.GetSourceType(), message.GetSourceProcess(), message.GetSourceComputer(),
                       clientViewId);
    }
    QRV_CATCH("CViewGenerator::ViewDisconnect()")
}

// A linear search; ViewConnect calls it before building, which keeps one view per name and
// parameter set. The pointer is valid until that view is erased.
CBaseView* CViewGenerator::FindView(const std::string& name, const CParameters& parameters) const {
    QRV_TRY {
        for (const auto& view : m_views)
            if (view->GetName() == name && view->GetParameters() == parameters)
                return view.get();
        return nullptr;
    }
    QRV_CATCH("CViewGenerator::FindView()")
}

void CViewGenerator::ClientDisconnect(WORD moduleType, DWORD processId, DWORD computerAddress,
                                      int clientViewId) {
    QRV_TRY {
        // A module that stops loses every connection it holds; a disconnect names one.
        std::erase_if(m_views, [&](const std::unique_ptr<CBaseView>& view) {
            // The -1 is tested while still an int: cast to DWORD it would be 0xFFFFFFFF, which
            // Disconnect takes as one connection per view instead of all of them.
            return clientViewId == -1 ? view->DisconnectClient(moduleType, processId, computerAddress)
                                      : view->Disconnect(moduleType, processId, computerAddress,
                                                         static_cast<DWORD>(clientViewId));
        });
    }
    QRV_CATCH("CViewGenerator::ClientDisconnect()")
}

// Sums over all views, so the limit applies to a client's total and not to each view.
int CViewGenerator::CountConnections(WORD moduleType, DWORD processId, DWORD computerAddress) const {
    int count = 0;
    for (const auto& view : m_views)
        count += view->CountConnections(moduleType, processId, computerAddress);
    return count;
}

// Serves both as the refusal of a connect and as the answer to a disconnect; the client view id
// tells the client which of its views is meant.
void CViewGenerator::SendDisconnect(const std::string& name, WORD moduleType, DWORD processId,
                                    DWORD computerAddress, DWORD clientViewId) {
    QRV_TRY {
        auto message =
            std::make_unique<CMessage>(ViewMessage::kViewDetach, moduleType, processId, computerAddress);
        *message << name << clientViewId;
        m_module->Send(std::move(message));
    }
    QRV_CATCH("CViewGenerator::SendDisconnect()")
}

// The creator table stays, so the generator can build views again on the next connect.
void CViewGenerator::ClearData() {
    QRV_TRY {
        // The list is empty before the first view goes, so nothing reached from a destructor
        // finds a half-destroyed view here.
        std::vector<std::unique_ptr<CBaseView>> views;
        views.swap(m_views);
        for (auto& view : views)
            view.reset();
    }
    QRV_CATCH("CViewGenerator::ClearData()")
}
