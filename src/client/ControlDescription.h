#pragma once
#include "client/ControlBinding.h"

#include <cstdint>
#include <string>

namespace Client {

// One line of the key-assignment screen: the control it describes (or none, for headlines and
// fixed entries) and the localisation ids of its texts (empty when it has none).
struct ControlDescription {
    std::uint32_t controlId = ControlBinding::kNoControl;
    std::string text;
    std::string tooltip;
    std::string keyDescription;
    bool headline = false;
    bool assignable = false;

    bool operator==(const ControlDescription&) const = default;
};

} // namespace Client
