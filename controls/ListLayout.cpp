/*
 * Turns a list's column order and widths into the byte arrays kept in a profile and back, and
 * computes on plain integer vectors where a dragged column goes and how cut columns grow. Load
 * passes each array through DecodeInts and then through its own check, so a caller gets only
 * values that fit the list; Save encodes what it is given unchecked. A drag takes two steps:
 * GetDropGap turns the cursor's hit into a gap, and MoveToGap turns that gap into a new order.
 */
#include "controls/ListLayout.h"

#include <algorithm>

#include "controls/Profile.h"
#include "kernel/QRVException.h"
#include "platform/Coding.h"

namespace {

std::string OrderKey(const std::string& name) {
    return name + "ColumnOrder";
}

std::string WidthKey(const std::string& name) {
    return name + "ColumnWidth";
}

}  // namespace

std::vector<BYTE> CListLayout::EncodeInts(const std::vector<int>& values) {
    std::vector<BYTE> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        platform::StoreDword(bytes.data() + i * 4, static_cast<DWORD>(values[i]));
    return bytes;
}

std::optional<std::vector<int>> CListLayout::DecodeInts(const std::vector<BYTE>& bytes) {
    // An empty array passes and decodes to an empty vector; the checks in Load then refuse it,
    // since they want a positive column count.
    if (bytes.size() % 4 != 0)
        return std::nullopt;
    std::vector<int> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(platform::LoadDword(bytes.data() + i * 4));
    return values;
}

bool CListLayout::IsOrderUsable(const std::vector<int>& order, int columnCount) {
    if (columnCount <= 0 || columnCount > kMaxColumns || static_cast<int>(order.size()) != columnCount)
        return false;
    std::vector<bool> seen(order.size(), false);
    for (int column : order) {
        // The range tests must come first, as they keep the index into seen within bounds.
        if (column < 0 || column >= columnCount || seen[static_cast<std::size_t>(column)])
            return false;
        seen[static_cast<std::size_t>(column)] = true;
    }
    // As many entries as columns, all in range and none twice, must name every column: for 3
    // columns {2, 0, 1} passes, {0, 0, 2} stops at the second 0.
    return true;
}

bool CListLayout::IsWidthsUsable(const std::vector<int>& widths, int columnCount, int minimumWidth) {
    if (columnCount <= 0 || columnCount > kMaxColumns || static_cast<int>(widths.size()) != columnCount)
        return false;
    // One width below the minimum rejects the whole array.
    return std::all_of(widths.begin(), widths.end(), [&](int width) { return width >= minimumWidth; });
}

CListLayout::CSetup CListLayout::Load(const CProfile& profile, const std::string& name, int columnCount,
                                      int minimumWidth) {
    QRV_TRY {
        CSetup setup;
        if (const auto bytes = profile.GetProfileBinary(kSection, OrderKey(name))) {
            auto order = DecodeInts(*bytes);
            if (order && IsOrderUsable(*order, columnCount))
                setup.order = std::move(order);
        }
        if (const auto bytes = profile.GetProfileBinary(kSection, WidthKey(name))) {
            auto widths = DecodeInts(*bytes);
            if (widths && IsWidthsUsable(*widths, columnCount, minimumWidth))
                setup.widths = std::move(widths);
        }
        return setup;
    }
    QRV_CATCH("CListLayout::Load()")
}

bool CListLayout::Save(CProfile& profile, const std::string& name, const std::vector<int>& order,
                       const std::vector<int>& widths) {
    // Both writes are made before their results are combined, so a false from the first does not
    // skip the second.
    QRV_TRY {
        if (order.empty())
            return true;
        const bool orderWritten = profile.WriteProfileBinary(kSection, OrderKey(name), EncodeInts(order));
        const bool widthsWritten = profile.WriteProfileBinary(kSection, WidthKey(name), EncodeInts(widths));
        return orderWritten && widthsWritten;
    }
    QRV_CATCH("CListLayout::Save()")
}

int CListLayout::GetDropGap(int hitPosition, bool rightHalf, int draggedPosition) {
    if (hitPosition < 0)
        return -1;
    const int gap = hitPosition + (rightHalf ? 1 : 0);
    // With position 2 dragged, gaps 2 and 3 are its own edges: the right half of position 1 gives
    // 2, hence -1.
    if (gap == draggedPosition || gap == draggedPosition + 1)
        return -1;
    return gap;
}

std::vector<int> CListLayout::MoveToGap(const std::vector<int>& order, int from, int gap) {
    const int count = static_cast<int>(order.size());
    // This also takes the -1 of GetDropGap, which leaves the order as it was.
    if (from < 0 || from >= count || gap < 0 || gap > count)
        return order;
    std::vector<int> moved = order;
    const int column = moved[static_cast<std::size_t>(from)];
    moved.erase(moved.begin() + from);
    // The gap counts positions before the erase, which shifts those right of the column down by
    // one: {0, 1, 2, 3} with from 0 and gap 3 inserts at 2, giving {1, 2, 0, 3}.
    const int to = from < gap ? gap - 1 : gap;
    moved.insert(moved.begin() + to, column);
    return moved;
}

std::vector<int> CListLayout::WidenIntoRoom(const std::vector<int>& widths, const std::vector<int>& needed,
                                            int room) {
    std::vector<int> widened = widths;
    std::vector<size_t> cut;
    for (size_t i = 0; i < widths.size() && i < needed.size(); ++i)
        if (needed[i] > widths[i])
            cut.push_back(i);
    // The most cut first: a long name takes the room before a caption that lacks a few pixels.
    std::stable_sort(cut.begin(), cut.end(),
                     [&](size_t a, size_t b) { return needed[a] - widths[a] > needed[b] - widths[b]; });
    // Widths {50, 80, 60}, needs {90, 100, 60} and room 50: the first column takes 40, the second
    // the last 10, giving {90, 90, 60}.
    for (size_t i : cut) {
        if (room <= 0)
            break;
        const int taken = std::min(room, needed[i] - widths[i]);
        widened[i] += taken;
        room -= taken;
    }
    return widened;
}
