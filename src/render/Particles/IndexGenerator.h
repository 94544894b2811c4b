#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <cstdint>

namespace Render {

// The shared index file of the particle units, "/indexbuffers/particleindices.ibuf": two
// triangles (b, b+1, b+2, b+2, b+1, b+3) for each of 16384 quads, 16-bit indices.
class IndexGenerator : public Core::FsGeneratedHandleAsync {
public:
    static constexpr const char* kPath = "/indexbuffers/particleindices.ibuf";
    static constexpr const char* kFolder = "indexbuffers";
    static constexpr const char* kName = "particleindices.ibuf";
    static constexpr std::uint32_t kQuads = 16384;
    static constexpr std::uint32_t kIndexCount = 6 * kQuads;

    explicit IndexGenerator(std::uint32_t indexCount) : m_indexCount(indexCount) {}

    // Adds the file to the tree once (and its folder when missing); nothing without a tree.
    static void registerFile();

    Core::RefPtr<Core::Buffer> generate() override;

private:
    std::uint32_t m_indexCount;
};

} // namespace Render
