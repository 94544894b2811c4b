#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>

namespace Client {

// One subtitle line of a video: shown from start to end (seconds), the text of the id.
struct Subtitle {
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.start, self.end);
        v.as(self.textId, Serialization::Stored<Serialization::ShortText>{});
    }

    float start = 0.0f;
    float end = 0.0f;
    std::string textId;
};

} // namespace Client
