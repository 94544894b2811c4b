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

} // namespace Database
