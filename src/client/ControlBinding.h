#pragma once
#include <cstdint>
#include <string>

namespace Client {

// One rebindable control with its default keys: key values are the codes of the key-name
// table (ControlConfig), modifiers the shift states that go with them.
struct ControlBinding {
    // The control id that names no control.
    static constexpr std::uint32_t kNoControl = 0xC88D3161u;
    // The key code that means no key.
    static constexpr std::uint32_t kNoKey = 238;

    std::uint32_t id = kNoControl;
    std::uint32_t key1 = kNoKey;
    std::uint32_t modifier1 = 0;
    std::uint32_t key2 = kNoKey;
    std::uint32_t modifier2 = 0;
    // Controls of one group may not share a key; controls of different groups may.
    std::uint32_t group = 0;
    // The name under which the user options keep the control's keys.
    std::string iniName;

    bool operator==(const ControlBinding&) const = default;
};

} // namespace Client
