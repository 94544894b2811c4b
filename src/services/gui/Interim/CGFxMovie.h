#pragma once
// Stand-in for a movie of the GUI player until the GUI exists: what it was created from.

#include "core/ReferencedObject.h"

#include <cstdint>
#include <string>
#include <utility>

namespace NGFxGUI {

class CGFxMovie : public Core::ReferencedObjectUnchecked {
public:
    CGFxMovie(std::string path, std::int32_t layer, std::int32_t order, bool focus)
        : m_path(std::move(path)), m_layer(layer), m_order(order), m_focus(focus)
    {
    }

    const std::string& path() const { return m_path; }
    std::int32_t layer() const { return m_layer; }
    std::int32_t order() const { return m_order; }
    bool focus() const { return m_focus; }

private:
    std::string m_path;
    std::int32_t m_layer;
    std::int32_t m_order;
    bool m_focus;
};

} // namespace NGFxGUI
