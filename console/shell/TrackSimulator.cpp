#include "console/shell/TrackSimulator.h"

namespace {

CTrackSimulator::Creator& ProgramCreator() {
    static CTrackSimulator::Creator creator;
    return creator;
}

}  // namespace

void CTrackSimulator::SetProgramCreator(Creator creator) {
    ProgramCreator() = std::move(creator);
}

const CTrackSimulator::Creator& CTrackSimulator::GetProgramCreator() {
    return ProgramCreator();
}
