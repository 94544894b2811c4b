/*
 * Stores the register values and stamps the registers of a write with a rising serial, which
 * readers compare with the serial they last saw.
 */
#include "platform/render/gl/GlRegisterFile.h"

#include <algorithm>

namespace gl {

GlRegisterFile::GlRegisterFile(std::size_t registers) : m_values(registers * 4, 0.0f), m_stamps(registers, 0) {}

bool GlRegisterFile::write(std::uint32_t start, const float* values, std::uint32_t count)
{
    // The count is compared with the room left, because start + count could wrap round in 32 bits.
    if (start > m_stamps.size() || count > m_stamps.size() - start || (values == nullptr && count > 0)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    ++m_serial;
    std::copy(values, values + std::size_t{count} * 4, m_values.begin() + std::ptrdiff_t{start} * 4);
    std::fill(m_stamps.begin() + start, m_stamps.begin() + start + count, m_serial);
    return true;
}

void GlRegisterFile::clear()
{
    ++m_serial;
    std::fill(m_values.begin(), m_values.end(), 0.0f);
    std::fill(m_stamps.begin(), m_stamps.end(), m_serial);
}

} // namespace gl
