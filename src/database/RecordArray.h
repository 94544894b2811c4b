#pragma once
#include "core/RefPtr.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace Database {

// A growable array of counted references: every non-null element holds one reference;
// appending (push_back) adds one, destroying the array releases them all.
template <class T>
using RecordArray = std::vector<Core::RefPtr<T>>;

// Releases the element and moves the last one into its place (order not kept).
template <class T>
void removeUnordered(RecordArray<T>& array, std::size_t index)
{
    if (index + 1 != array.size()) {
        array[index] = std::move(array.back());
    }
    array.pop_back();
}

// Releases the element and shifts the later ones down (order kept).
template <class T>
void removeOrdered(RecordArray<T>& array, std::size_t index)
{
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(index));
}

// The place of the first element that is the record; the array's size when none is.
template <class T, class U>
std::size_t indexOf(const RecordArray<T>& array, const U* record)
{
    std::size_t index = 0;
    while (index < array.size() && array[index].get() != record) {
        ++index;
    }
    return index;
}

template <class T, class U>
bool contains(const RecordArray<T>& array, const U* record)
{
    return indexOf(array, record) != array.size();
}

// Appends the record unless it is listed already.
template <class T>
void appendUnique(RecordArray<T>& array, T* record)
{
    if (!contains(array, record)) {
        array.emplace_back(record);
    }
}

// Releases the first element that is the record, the later ones shifting down; false when the
// record is not listed.
template <class T, class U>
bool removeRecord(RecordArray<T>& array, const U* record)
{
    const std::size_t index = indexOf(array, record);
    if (index == array.size()) {
        return false;
    }
    removeOrdered(array, index);
    return true;
}

} // namespace Database
