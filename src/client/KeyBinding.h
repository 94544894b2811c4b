#pragma once
#include "client/ControlBinding.h"

#include <cstdint>
#include <string>

namespace Client {

// The user's keys for one control, kept in the options under the control's ini name.
struct KeyBinding {
    std::string controlName;
    std::uint32_t controlId = ControlBinding::kNoControl;
    std::uint32_t key1 = ControlBinding::kNoKey;
    std::uint32_t modifier1 = 0;
    std::uint32_t key2 = ControlBinding::kNoKey;
    std::uint32_t modifier2 = 0;
    // Set once the user chose a key: the options file keeps only such bindings, and new
    // control defaults no longer change them.
    bool changedByUser = false;

    bool operator==(const KeyBinding&) const = default;
};

} // namespace Client
