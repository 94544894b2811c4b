#pragma once
#include <cstdint>

namespace Render {

// What a shader handle compiles: copied into every handle its node's factory makes.
struct ShaderParam {
    std::uint32_t sourcePathHash = 0;
    // The path hash of the handle's own node.
    std::uint32_t nodePathHash = 0;
    // The source folder's path hash continued with "/": include names hash onto it.
    std::uint32_t folderKey = 0;
    const char* profile = nullptr;
    // Interned.
    const char* entryPoint = nullptr;
    // Interned; none, or names and assignments separated by ";".
    const char* definitions = nullptr;
    std::uint32_t compileFlags = 0;
};

} // namespace Render
