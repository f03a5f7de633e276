/*
 * Filters, sorts and flattens runs into the items of a drop-down, with a header item wherever the
 * date or the group changes. Sorting comes first because the headers are found by comparing
 * neighbours. The connected run's position is noted while the items are appended, so it counts the
 * headers too.
 */
#include "console/timing/RunListBuilder.h"

#include <algorithm>

#include "datamodel/RunFlags.h"

namespace {

// -1, 0 or 1 as unsigned bytes compare.
int CompareBytes(const std::string& a, const std::string& b) {
    // Only the common length is compared first, so "Heat" against "Heat 2" is equal over four
    // bytes and the sizes decide: the shorter name goes first.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool CRunListBuilder::ScheduleBefore(const Run& a, const Run& b) {
    if (a.start != b.start)
        return a.start < b.start;
    if (const int names = CompareBytes(a.name, b.name); names != 0)
        return names < 0;
    return a.id < b.id;
}

bool CRunListBuilder::GroupBefore(const Run& a, const Run& b) {
    if (const int groups = CompareBytes(a.groupName, b.groupName); groups != 0)
        return groups < 0;
    return ScheduleBefore(a, b);
}

int CRunListBuilder::RunPicture(WORD flags, BYTE runType) {
    // Running is tested before having data, since a run can have both. The type then shifts the
    // picture: a running run gives 5, with type 1 it gives 8 and with type 2 it gives 11.
    int picture = (flags & kRunFlagRunning) != 0 ? 5 : (flags & kRunFlagHasData) != 0 ? 6 : 4;
    if (runType == 1)
        picture += 3;
    else if (runType == 2)
        picture += 6;
    return picture;
}

CRunListBuilder::List CRunListBuilder::Build(std::vector<Run> runs, DWORD eventId, bool scheduleOrder,
                                             DWORD connectedRunId, const Format& longDate,
                                             const Format& timeOfDay) {
    List list;
    if (eventId == QRV_NO_ID)
        return list;
    std::erase_if(runs, [eventId](const Run& run) {
        return !run.hasGroup || run.groupParent != eventId || (run.flags & kRunFlagDeleted) != 0;
    });
    std::sort(runs.begin(), runs.end(), scheduleOrder ? &ScheduleBefore : &GroupBefore);
    std::string lastDate;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        if (scheduleOrder) {
            std::string date = longDate(run.start);
            // The test for the first run makes sure of a header even when the date text is empty
            // and so equals the initial lastDate.
            if (i == 0 || date != lastDate) {
                list.items.push_back({true, date, kDateHeaderPicture, 0, QRV_NO_ID, date});
                lastDate = std::move(date);
            }
        } else if (i == 0 || run.groupId != runs[i - 1].groupId) {
            list.items.push_back({true, run.groupName, kGroupHeaderPicture, 0, QRV_NO_ID, run.groupName});
        }
        const std::string shortText = timeOfDay(run.start) + " " + run.name;
        const std::string text =
            scheduleOrder ? timeOfDay(run.start) + " " + run.groupName + " - " + run.name : shortText;
        // Taken before the run is appended, so the size is the index the run is about to get: with
        // one header in the list, the first run is item 1.
        if (run.id == connectedRunId)
            list.selected = static_cast<int>(list.items.size());
        list.items.push_back(
            {false, text, RunPicture(run.flags, run.runType), kRunIndent, run.id, shortText});
    }
    return list;
}
