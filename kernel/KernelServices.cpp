#include "kernel/KernelServices.h"

CKernelServices CreateKernelServices(CKernelThread& /*kernel*/, DWORD /*programType*/) {
    return {};
}
