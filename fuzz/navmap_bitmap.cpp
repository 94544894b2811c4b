// The navigation image reader and the map built from what it accepts.
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/ReadBitmap24.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Shared::BitmapReadResult read = Shared::readBitmap24(data, size);
    // The build is cubic in the node count: only small images go on to it.
    if (read.ok() && read.image.pixels.size() <= 4096) {
        Shared::NavMapCreator map;
        map.buildFromImage(read.image);
        Shared::MapPoint point{static_cast<std::uint16_t>(size), 0};
        map.findNearestWater(point);
    }
    return 0;
}
