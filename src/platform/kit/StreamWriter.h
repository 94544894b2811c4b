#pragma once
#include <cstddef>

namespace kit {

// A byte sink under an output archive. Whether the bytes arrive is the stream's concern:
// writing reports nothing.
class StreamWriter {
public:
    virtual ~StreamWriter() = default;
    virtual void write(const void* data, std::size_t size) = 0;
};

} // namespace kit
