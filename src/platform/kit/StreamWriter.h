#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// A byte sink under an output archive. Whether the bytes arrive is the stream's concern:
// writing reports nothing.
class StreamWriter {
public:
    virtual ~StreamWriter() = default;
    virtual void write(const void* data, std::size_t size) = 0;
    // The growable array the stream appends to, when it is one: a writer may append to it
    // directly instead of calling write for every value.
    virtual std::vector<std::uint8_t>* appendTarget() { return nullptr; }
};

} // namespace kit
