#pragma once
#include "services/serialization/Fields.h"

#include <cstdint>
#include <string>

namespace Client {

// A figure that works at a building: who it is, its asset, its animation, its palette value
// and the region it is seen in (8: every region).
struct WorkerAnimation {
    enum WorkerKind : std::uint32_t {
        None = 0,
        DefaultCharacter = 1,
        WorkerWithTool = 2,
        WorkerWithoutTool = 3,
        CarryingWorker = 4,
    };

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.workerKind);
        v.as(self.asset, Serialization::Stored<Serialization::ShortText>{});
        v.as(self.animation, Serialization::Stored<Serialization::ShortText>{});
        v.field(self.palette, self.region);
    }

    std::uint32_t workerKind = None;
    std::string asset;
    std::string animation;
    std::uint16_t palette = 0;
    std::uint8_t region = 0;
};

} // namespace Client
