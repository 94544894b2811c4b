#pragma once
#include <cstdint>

namespace Client {

// A colour of the user interface, components from 0 to 1.
struct ConfigColor {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.red, self.green, self.blue, self.alpha);
    }

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    bool operator==(const ConfigColor&) const = default;
};

} // namespace Client
