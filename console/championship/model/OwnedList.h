// The walks of the championship model's lists, each a vector that owns its elements and has one
// cursor of its owner: a position past the end, or an index below 0, gives null rather than
// failing, and a cursor at or past the end stays there. Internal to the championship model.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace championship {

template <class T>
T* ElementAt(const std::vector<std::unique_ptr<T>>& list, std::size_t index) {
    return index < list.size() ? list[index].get() : nullptr;
}

template <class T>
T* ListGetAt(const std::vector<std::unique_ptr<T>>& list, int index) {
    return index < 0 ? nullptr : ElementAt(list, static_cast<std::size_t>(index));
}

template <class T>
T* ListGetHead(const std::vector<std::unique_ptr<T>>& list, std::size_t& cursor) {
    cursor = 0;
    return ElementAt(list, cursor);
}

template <class T>
T* ListGetNext(const std::vector<std::unique_ptr<T>>& list, std::size_t& cursor) {
    if (cursor >= list.size())
        return nullptr;
    ++cursor;
    return ElementAt(list, cursor);
}

template <class T>
T* ListGetTail(const std::vector<std::unique_ptr<T>>& list) {
    return list.empty() ? nullptr : list.back().get();
}

// Destroys `element` when the list holds it; tells whether it did.
template <class T>
bool ListDelete(std::vector<std::unique_ptr<T>>& list, const T* element) {
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == element; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

}  // namespace championship
