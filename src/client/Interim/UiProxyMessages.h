#pragma once
// Stand-in for the user-message proxy until the UI data layer exists: logs each call
// ("UiProxyMessages::playSignal(17, 0, 0, 0)", "UiProxyMessages::addNotice(2, 0, 0)").

#include <cstdint>
#include <string_view>

namespace Client {

class UiProxyMessages {
public:
    // Shows the user message of the kind (below 51) and plays its sound.
    void playSignal(std::uint32_t kind, std::uint32_t value, std::int32_t a, std::int32_t b, std::u16string_view text);
    // Appends a notice entry and tells the GUI of it.
    void addNotice(std::int32_t a, std::int32_t b, std::int32_t c);
};

} // namespace Client
