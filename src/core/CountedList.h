#pragma once
#include <cstddef>
#include <vector>

namespace Core {

// Lists of counted records: each non-null element holds one reference, changed through the
// element class's own count operations. Removal never keeps the order: the last element takes
// the removed element's place.

template <class T>
void releaseRefArray(std::vector<T*>& list)
{
    for (T* element : list) {
        if (element != nullptr) {
            element->removeReference();
        }
    }
    list.clear();
    list.shrink_to_fit();
}

template <class T>
void removeRefAtSwap(std::vector<T*>& list, std::size_t index)
{
    if (index >= list.size()) {
        return;
    }
    if (list[index] != nullptr) {
        list[index]->removeReference();
    }
    list[index] = list.back();
    list.pop_back();
}

template <class T>
void removeRefSwap(std::vector<T*>& list, const T* element)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == element) {
            removeRefAtSwap(list, i);
            return;
        }
    }
}

// Inserts at the index, moving the rest up; an index past the end appends.
template <class Point>
void insertPointAt(std::vector<Point>& points, std::size_t index, const Point& point)
{
    if (index > points.size()) {
        index = points.size();
    }
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(index), point);
}

} // namespace Core
