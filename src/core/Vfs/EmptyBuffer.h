#pragma once
#include "core/Vfs/Buffer.h"

namespace Core {

// A buffer of no bytes: what a generation that failed answers.
class EmptyBuffer : public Buffer {
public:
    EmptyBuffer() = default;
};

} // namespace Core
