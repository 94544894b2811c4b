#pragma once
#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace Render {

// A parameter whose value it holds itself and hands to shader constants: a matrix (16 floats)
// or a vector (4 floats). Always valid and ready.
template <class T, std::uint32_t kind>
class DataParameter : public BaseParameter {
public:
    using RecordBase = BaseParameter;
    static constexpr std::uint32_t kKind = kind;

    const void* getData() const override { return &m_value; }
    std::uint32_t getDataSize() const override { return sizeof(T); }
    std::uint32_t getKind() const override { return kind; }
    bool isValid() const override { return true; }
    bool isReady() const override { return true; }

    const T& getValue() const { return m_value; }
    void setValue(const T& value) { m_value = value; }

    // The stored body of the value's class: the name's part, then the value behind u8 0 (four
    // floats; a matrix as four rows of four, each row behind u8 0). The floats keep their bits.
    // The reference walks find nothing: the value is held by value.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.version(0);
        auto& value = self.m_value;
        if constexpr (std::same_as<T, kit::Matrix4>) {
            for (std::size_t row = 0; row < value.size(); row += 4) {
                v.version(0);
                v.field(value[row], value[row + 1], value[row + 2], value[row + 3]);
            }
        } else {
            v.field(value.x, value.y, value.z, value.w);
        }
    }

protected:
    DataParameter(const char* name, const T& value) : BaseParameter(name), m_value(value) {}

    T m_value;
};

} // namespace Render
