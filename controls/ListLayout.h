// CListLayout: what a list decides about its columns without a window: the saved column layout
// (order and widths) under section "ListCtrl" of the profile, and where a dragged column lands.
//
// Saved layout: two byte arrays of 32-bit little-endian signed integers, one per column, under the
// keys "<list name>ColumnOrder" (for each display position from the left, the column shown there)
// and "<list name>ColumnWidth" (for each column, its width in pixels). A stored value is used only
// when it is sound for the list as it is now: at most kMaxColumns entries, as many as the list has
// columns, an order that is a permutation of the columns, no width below the minimum. Anything else
// is ignored silently (the list keeps what it has); the two values are judged independently.
//
// Threads: the user-interface thread (the profile's). No state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Types.h"

class CProfile;

class CListLayout {
public:
    CListLayout() = delete;

    static constexpr int kMaxColumns = 256;
    static constexpr const char* kSection = "ListCtrl";

    static std::vector<BYTE> EncodeInts(const std::vector<int>& values);
    // std::nullopt when the length is not a whole number of entries.
    static std::optional<std::vector<int>> DecodeInts(const std::vector<BYTE>& bytes);

    static bool IsOrderUsable(const std::vector<int>& order, int columnCount);
    static bool IsWidthsUsable(const std::vector<int>& widths, int columnCount, int minimumWidth);

    struct CSetup {
        std::optional<std::vector<int>> order;
        std::optional<std::vector<int>> widths;
    };
    // The parts of the saved layout of list `name` that fit a list of `columnCount` columns.
    static CSetup Load(const CProfile& profile, const std::string& name, int columnCount, int minimumWidth);
    // Writes both arrays; nothing for a list without columns. False when the profile could not be
    // written.
    static bool Save(CProfile& profile, const std::string& name, const std::vector<int>& order,
                     const std::vector<int>& widths);

    // The gap a dragged column would land in: the display position under the cursor, one further
    // when the cursor is right of that caption's centre; -1 over no caption, and -1 when the gap is
    // on either side of the dragged column itself (it would not move).
    static int GetDropGap(int hitPosition, bool rightHalf, int draggedPosition);
    // `order` with the column at display position `from` moved into gap `gap` (0 = before the first
    // column, size = after the last); the others keep their relative order. Unchanged for a gap
    // outside the order or a position outside it.
    static std::vector<int> MoveToGap(const std::vector<int>& order, int from, int gap);

    // Columns whose text is cut take the free room right of the last column before any text is
    // cut: `widths` and `needed` (what each column's caption and shown cells need) in display
    // order, `room` the free pixels. Each cut column gets what it lacks while room is left, the
    // most cut first, and the rest of the room stays free; a column is never narrowed.
    static std::vector<int> WidenIntoRoom(const std::vector<int>& widths, const std::vector<int>& needed,
                                          int room);
};
