#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "render/Camera.h"
#include "services/serialization/Fields.h"

#include <cstdint>
#include <vector>

namespace Client {

// A curve of four-float values over a phase from 0 to 1 (the fraction of the year, or the time
// of day): n sample times, ascending, and one value per time. The views evaluate it to drive a
// context parameter.
class TimeData : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kTypeName = "TimeData";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = TimeData;

    // One sample's value, stored as a version byte and four floats.
    struct Value : Render::Vector4 {
        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.field(self.x, self.y, self.z, self.w);
        }
    };

    TimeData() = default;
    // The name is interned.
    explicit TimeData(const char* name);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.as(self.name, Serialization::Stored<Serialization::CountedText>{});
        v.field(self.times, self.values);
    }

    const char* name = "";
    std::vector<float> times;
    std::vector<Value> values;
};

} // namespace Client
