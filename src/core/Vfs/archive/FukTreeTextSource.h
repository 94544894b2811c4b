#pragma once
#include "core/Vfs/archive/FukTextSource.h"

namespace Core {

// Reads each requested text whole, at once, through the file tree.
class FukTreeTextSource : public FukTextSource {
public:
    RefPtr<FukText> request(std::uint32_t pathHash) override;
};

} // namespace Core
