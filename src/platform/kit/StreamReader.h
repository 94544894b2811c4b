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
    // The bytes still to come, when the stream holds them in memory (null otherwise): a reader
    // may take them in place and report what it consumed with skip.
    virtual const std::uint8_t* inPlace() const { return nullptr; }
    // Passes over size bytes of those still to come.
    virtual void skip(std::size_t size);
};

} // namespace kit
