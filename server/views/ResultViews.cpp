#include "server/views/ResultViews.h"

#include <memory>

#include "server/results/ViewGenerator.h"
#include "server/views/ResultView.h"
#include "server/views/RunInfoView.h"

namespace {

template <class View>
std::unique_ptr<CBaseView> Create(CBaseModule* module, CData* data) {
    return std::make_unique<View>(module, data);
}

}  // namespace

void RegisterResultViews() {
    CViewGenerator::RegisterCreator("lgView_Results", &Create<CResultView>);
    CViewGenerator::RegisterCreator("lgView_RunInfo", &Create<CRunInfoView>);
}
