/*
 * Makes the decisions of a drag in the passing list from plain numbers, while the list control
 * does the moving and scrolling.
 */
#include "console/passings/PassingDrag.h"

#include "console/passings/PassingCells.h"
#include "console/passings/PassingPictures.h"

bool CPassingDrag::MayDrag(bool filtered, int rowKind) {
    return !filtered && (rowKind == SPassingFacts::kFlagRow || rowKind == SPassingFacts::kManual);
}

DWORD CPassingDrag::Picture(int rowKind, int flagColour, int flagKind) {
    if (rowKind == SPassingFacts::kManual)
        return CPassingPictures::kDragManual;
    if (rowKind != SPassingFacts::kFlagRow)
        return 0;
    // The kind goes before the colour: a finish, white or stop flag has its picture whatever its
    // colour, and other kinds go on to the colour switch.
    switch (flagKind) {
        case CPassingCells::kFinish:
            return CPassingPictures::kDragFinish;
        case CPassingCells::kWhiteFlag:
            return CPassingPictures::kDragGreen;
        case CPassingCells::kStop:
            return CPassingPictures::kDragStop;
        default:
            break;
    }
    switch (flagColour) {
        case CPassingCells::kWarmUp:
            return CPassingPictures::kDragWarmUp;
        case CPassingCells::kYellow:
        case CPassingCells::kYellowNoCount:
            return CPassingPictures::kDragYellow;
        case CPassingCells::kRed:
            return CPassingPictures::kDragRed;
        default:
            return CPassingPictures::kDragGreen;
    }
}

std::optional<QRVTIME> CPassingDrag::DropTime(QRVTIME target, QRVTIME dragged) {
    if (target == QRVTIME_NONE)
        return std::nullopt;
    // Times are in microseconds: target 5000000 with dragged 2000000 gives 5001000, and with
    // dragged 7000000 gives 4999000.
    return target > dragged ? target + kShift : target - kShift;
}

int CPassingDrag::AutoScroll(int y, int rowsTop, int rowsBottom) {
    if (y < rowsTop)
        return -1;
    // The bottom edge is exclusive: for rows from 0 to 200, y = 199 gives 0 and y = 200 gives 1.
    if (y >= rowsBottom)
        return 1;
    return 0;
}

std::string CPassingDrag::Title(const std::string& group, const std::string& run,
                                const std::string& passings) {
    return group + " - " + run + " - " + passings;
}
