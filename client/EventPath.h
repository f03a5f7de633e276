// The name of a node of the event tree as an operator reads it on a print-out or a file: the
// event first, then each group down to the node ("Winter Cup 2026 - Open Karts"), joined by " - ".
// Nodes without a name are left out; a parent the client does not know ends the walk, and so does
// a parent chain that comes back on itself.
//
// Threads: the thread that owns the client.
#pragma once

#include <string>

#include "platform/Types.h"

class CRMComm;

std::string EventPathName(CRMComm& client, DWORD eventId);
// "<event path> - <name>"; `name` alone when the client knows no event `eventId`.
std::string EventPathName(CRMComm& client, DWORD eventId, const std::string& name);
