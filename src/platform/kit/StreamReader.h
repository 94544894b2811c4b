#pragma once
#include <cstddef>
#include <cstdint>

namespace kit {

// A byte source under an input archive.
class StreamReader {
public:
    virtual ~StreamReader() = default;
    // Bytes delivered: fewer than asked only when the stream has ended.
    virtual std::size_t read(void* data, std::size_t size) = 0;
    // Bytes still to come.
    virtual std::uint64_t remaining() const = 0;
};

} // namespace kit
