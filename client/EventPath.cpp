/*
 * Builds the readable path of an event node by walking from the node up through its parents and
 * then joining the names in reverse. For "Heat 1" under a nameless group under "Winter Cup", the
 * names are collected as "Heat 1", "Winter Cup" and come out as "Winter Cup - Heat 1".
 */
#include "client/EventPath.h"

#include <vector>

#include "client/RMComm.h"
#include "datamodel/Event.h"

namespace {

// Deeper than any event tree the programs make; a chain longer than this loops.
constexpr int kMaxDepth = 32;

}  // namespace

std::string EventPathName(CRMComm& client, DWORD eventId) {
    std::vector<std::string> names;
    std::vector<DWORD> seen;
    for (DWORD id = eventId; id != QRV_NO_ID && static_cast<int>(seen.size()) < kMaxDepth;) {
        bool again = false;
        for (DWORD earlier : seen)
            again = again || earlier == id;
        const Cevent* event = again ? nullptr : client.EventFind(id);
        if (event == nullptr)
            break;
        // Nameless nodes are recorded too, so loop detection and the depth limit cover them.
        seen.push_back(id);
        if (!event->GetName().empty())
            names.push_back(event->GetName());
        id = event->GetParentEventID();
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        path += (path.empty() ? "" : " - ") + *name;
    return path;
}

// An empty path also results when the nodes found have no names; the result is then `name` alone.
// An empty name gives the path without a trailing separator.
std::string EventPathName(CRMComm& client, DWORD eventId, const std::string& name) {
    const std::string path = EventPathName(client, eventId);
    if (path.empty() || name.empty())
        return path.empty() ? name : path;
    return path + " - " + name;
}
