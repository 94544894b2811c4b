#pragma once
// Loads saved bytes as the game's own data or checked, as a benchmark's read mode says.
#include "core/RefPtr.h"
#include "services/serialization/ObjectBytes.h"

#include <cstdint>
#include <vector>

namespace BenchLoad {

// False when the checked reader refuses the bytes.
template <Serialization::ReadMode kMode, class T>
bool loadInMode(const std::vector<std::uint8_t>& bytes, Core::RefPtr<T>& loaded)
{
    if constexpr (kMode == Serialization::ReadMode::Checked) {
        return Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded).ok();
    } else {
        Serialization::loadObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
        return true;
    }
}

} // namespace BenchLoad
