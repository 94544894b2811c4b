#pragma once
// One of the device's shader constant register files (four floats a register), as Direct3D keeps
// them: set at any time, kept across shader changes. Every write stamps its registers with a new
// serial number, so that each GL program uploads only the registers written since its own last
// upload.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gl {

class GlRegisterFile {
public:
    explicit GlRegisterFile(std::size_t registers);

    std::size_t size() const { return m_stamps.size(); }
    // Copies `count` registers from `start`; false (nothing written) when they pass the file.
    bool write(std::uint32_t start, const float* values, std::uint32_t count);
    // Every register back to zero (written anew).
    void clear();

    const float* values(std::size_t index) const { return m_values.data() + index * 4; }
    // The serial of the register's last write (0: never written).
    std::uint64_t stamp(std::size_t index) const { return m_stamps[index]; }
    // The serial of the file's last write.
    std::uint64_t serial() const { return m_serial; }

private:
    std::vector<float> m_values;
    std::vector<std::uint64_t> m_stamps;
    std::uint64_t m_serial = 0;
};

} // namespace gl
