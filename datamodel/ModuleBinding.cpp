/*
 * Turns a notice that a module came up or went away into one binding step and carries it out
 * through the client's callbacks. ModuleBindingDecide picks the step from its arguments alone;
 * ModuleBindingApply supplies the local address and runs the callbacks. The binding itself stays
 * with the caller, which passes its current state in with each notice.
 */
#include "datamodel/ModuleBinding.h"

#include "common/Package.h"
#include "kernel/BaseModule.h"
#include "kernel/QRVException.h"

ModuleBindingStep ModuleBindingDecide(WORD serverType, bool bound, DWORD boundComputer, DWORD localComputer,
                                      WORD moduleType, DWORD computerAddress, int appeared) {
    if (moduleType != serverType)
        return ModuleBindingStep::Ignore;
    // While bound only the local computer and the bound one count: a third computer's server is
    // no better, but the bound one's vanishing must be seen.
    if (bound && computerAddress != localComputer && computerAddress != boundComputer)
        return ModuleBindingStep::Ignore;
    // A local module that vanishes while a remote one is bound gets this far too, and is ignored.
    if (appeared == 0)
        return bound && computerAddress == boundComputer ? ModuleBindingStep::Lost
                                                         : ModuleBindingStep::Ignore;
    if (!bound)
        return ModuleBindingStep::Bind;
    // A repeated notice from the bound computer must not bind a second time.
    if (computerAddress == boundComputer)
        return ModuleBindingStep::Ignore;
    // Only the local computer is left here: bound to 5 with local 7, a notice from 7 takes over,
    // one from 9 was dropped above.
    return ModuleBindingStep::TakeOver;
}

void ModuleBindingApply(WORD serverType, bool bound, DWORD boundComputer, WORD moduleType,
                        DWORD computerAddress, int appeared, const std::function<void()>& leave,
                        const std::function<void(int)>& forget, const std::function<void()>& bind) {
    QRV_TRY {
        switch (ModuleBindingDecide(serverType, bound, boundComputer, ModuleBindingLocalComputer(),
                                    moduleType, computerAddress, appeared)) {
            case ModuleBindingStep::Ignore:
                return;
            case ModuleBindingStep::Lost:
                forget(1);
                return;
            case ModuleBindingStep::TakeOver:
                // The goodbye needs the old binding, so it precedes forget; bind comes last, or
                // forget would drop the new binding.
                leave();
                forget(0);
                bind();
                return;
            case ModuleBindingStep::Bind:
                bind();
                return;
        }
    }
    QRV_CATCH("ModuleBindingApply()")
}

DWORD ModuleBindingLocalComputer() {
    CPackage* package = CPackage::GetProgramPackage();
    // With 0, no notice from a nonzero address can take over a binding.
    return package == nullptr ? 0 : package->GetLocalAddress();
}

// The destination is read before GetAllModules, which clears it, and put back afterwards.
void ModuleBindingRequery(CBaseModule& module) {
    QRV_TRY {
        const WORD type = module.GetConnectedType();
        const DWORD process = module.GetConnectedProcess();
        const DWORD computer = module.GetConnectedComputer();
        module.GetAllModules();
        module.SetConnected(type, process, computer);
    }
    QRV_CATCH("ModuleBindingRequery()")
}
