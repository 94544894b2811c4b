#pragma once
#include "render/BaseParameter.h"

#include <cstdint>

namespace Render {

// A parameter whose value it holds itself and hands to shader constants: a matrix (16 floats)
// or a vector (4 floats). Always valid and ready.
template <class T, std::uint32_t kind>
class DataParameter : public BaseParameter {
public:
    static constexpr std::uint32_t kKind = kind;

    const void* getData() const override { return &m_value; }
    std::uint32_t getDataSize() const override { return sizeof(T); }
    std::uint32_t getKind() const override { return kind; }
    bool isValid() const override { return true; }
    bool isReady() const override { return true; }

    const T& getValue() const { return m_value; }
    void setValue(const T& value) { m_value = value; }

    // The stored body of the value's class (u8 0, the name, u8 0, the floats; a matrix as four
    // rows, each behind u8 0). The floats keep their bits.
    void saveBody(Serialization::BinaryOutArchive& out) const;
    void loadBody(Serialization::BinaryInArchive& in);

protected:
    DataParameter(const char* name, const T& value) : BaseParameter(name), m_value(value) {}

    T m_value;
};

} // namespace Render
