// What the result manager's runs, events and merges relay alike: the competitors and the
// announcements of the change the mirror is applying, read from the container's lists of changed
// and removed items (valid only while the container announces the change).
#pragma once

#include "platform/Types.h"

class CBaseAnnouncementContainer;
class CBaseCompetitorContainer;
class CKXBuffer;
class CRMServices;

// One message of `code` to the full clients: owner id, count, then the changed competitors'
// records, or only the removed competitors' ids.
void RMRelayCompetitors(CRMServices& services, WORD code, DWORD ownerId,
                        const CBaseCompetitorContainer& container, bool removed);

// One message of `code` per changed announcement (owner id, record), or per removed one (owner
// id, announcement id), to the full clients, in the container's order.
void RMRelayAnnouncements(CRMServices& services, WORD code, DWORD ownerId,
                          const CBaseAnnouncementContainer& container, bool removed);
