// How a client picks the one server module of a type it talks to. Shared by the data root (its
// server module is the module's connected destination) and the console's decoder-manager and
// datafeed clients (which keep their own binding, because the console module's connected
// destination is the result manager's).
//
// The rule: the first module of the type that comes up is bound. While bound, a module of a
// third computer is ignored; one that comes up on the local computer takes over from a bound
// module of another computer (the old one is told first); the bound computer's module going
// away loses the binding. Unlike "only the local computer is heard while bound", the bound
// computer's own going away is heard even when it is remote, so a client never stays bound to
// a server that is gone.
//
// Threads: whatever thread runs the client; no state.
#pragma once

#include <functional>

#include "platform/Types.h"

class CBaseModule;

enum class ModuleBindingStep {
    Ignore,    // nothing to do
    Bind,      // unbound: bind to the module and send the connect request
    TakeOver,  // tell the bound (remote) module goodbye, forget it, then bind the local one
    Lost,      // the bound module went away: forget it and look for another
};

// `bound`: the client holds a module now, on `boundComputer`. `localComputer`: the computer
// address of this program (ModuleBindingLocalComputer).
ModuleBindingStep ModuleBindingDecide(WORD serverType, bool bound, DWORD boundComputer, DWORD localComputer,
                                      WORD moduleType, DWORD computerAddress, int appeared);

// Runs a notice through the rule for a client: `leave` tells the bound module goodbye, `forget`
// drops it (its argument 1 to look for another, 0 when one takes over at once), `bind` binds the
// module of the notice and sends the connect request.
void ModuleBindingApply(WORD serverType, bool bound, DWORD boundComputer, WORD moduleType,
                        DWORD computerAddress, int appeared, const std::function<void()>& leave,
                        const std::function<void(int)>& forget, const std::function<void()>& bind);

// The package's local address (0 without a package).
DWORD ModuleBindingLocalComputer();

// Asks the kernel for the module list again, for a client that keeps its own binding: the
// module's connected destination (another client's binding) is kept, although the kernel's
// request forgets it.
void ModuleBindingRequery(CBaseModule& module);
