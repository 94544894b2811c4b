#pragma once
#include "render/BaseParameter.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Render {

// A parameter holding an array of values of one size that it hands to consecutive shader constants
// (a bone palette, for one). The holder writes the values in place and marks the array while it
// does. Always valid and ready.
template <class T, std::uint32_t kind>
class DataArrayParameter : public BaseParameter {
public:
    static constexpr std::uint32_t kKind = kind;

    const void* getData() const override { return m_values.data(); }
    std::uint32_t getDataSize() const override { return count() * static_cast<std::uint32_t>(sizeof(T)); }
    std::uint32_t getKind() const override { return kind; }
    bool isValid() const override { return true; }
    bool isReady() const override { return true; }

    std::uint32_t count() const { return static_cast<std::uint32_t>(m_values.size()); }
    std::span<T> values() { return m_values; }
    std::span<const T> values() const { return m_values; }

    // Set while the holder rewrites the values.
    bool isBeingWritten() const { return m_beingWritten; }
    void setBeingWritten(bool flag) { m_beingWritten = flag; }

protected:
    // Count zero values.
    DataArrayParameter(const char* name, std::uint32_t count) : BaseParameter(name), m_values(count) {}
    DataArrayParameter(const char* name, std::span<const T> values)
        : BaseParameter(name), m_values(values.begin(), values.end())
    {
    }

    std::vector<T> m_values;
    bool m_beingWritten = false;
};

} // namespace Render
