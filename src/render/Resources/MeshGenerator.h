#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <array>
#include <cstdint>

namespace Render {

// The content of a small fixed buffer file: the unit rectangle's vertices ("rect.vbuf" in the
// folder "vertexbuffers") and its indices ("rect.ibuf" in "indexbuffers").
class MeshGenerator : public Core::FsGeneratedHandleAsync {
public:
    enum class Kind : std::uint32_t { VertexBuffer, IndexBuffer };

    struct MeshDesc {
        const char* name;
        // Only a description with skip 0 is generated.
        std::uint32_t skip;
        Kind kind;
    };

    static constexpr const char* kVertexBufferFolder = "vertexbuffers";
    static constexpr const char* kIndexBufferFolder = "indexbuffers";

    // "rect.vbuf", then "rect.ibuf".
    static const std::array<MeshDesc, 2>& descriptions();

    // The folders are made under the tree's root when absent; each description's file goes
    // into the folder of its kind (behind a file of its name). Nothing without a file tree.
    static void registerFiles();

    explicit MeshGenerator(const MeshDesc* description) : m_description(description) {}

    // The buffer file with its contents; an empty buffer for a description that is skipped.
    Core::RefPtr<Core::Buffer> generate() override;

private:
    const MeshDesc* m_description;
};

} // namespace Render
