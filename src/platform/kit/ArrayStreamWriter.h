/*
 * Appends raw bytes to a vector held only by reference, so the vector must outlive the writer.
 */
#pragma once
#include "platform/kit/StreamWriter.h"

#include <cstdint>
#include <vector>

namespace kit {

// Appends to a caller's growable byte array.
class ArrayStreamWriter final : public StreamWriter {
public:
    explicit ArrayStreamWriter(std::vector<std::uint8_t>& array) : m_array(array) {}

    void write(const void* data, std::size_t size) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The source must not lie inside m_array, since insert may reallocate it.
        m_array.insert(m_array.end(), p, p + size);
    }
    std::vector<std::uint8_t>* appendTarget() override { return &m_array; }

private:
    std::vector<std::uint8_t>& m_array;
};

} // namespace kit
