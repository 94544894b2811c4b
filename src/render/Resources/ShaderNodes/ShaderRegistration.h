#pragma once
#include "render/Resources/ShaderNodes/ShaderParam.h"

#include <cstdint>

namespace Core {
class FsNode;
} // namespace Core

namespace Render {

// How the shader nodes beside the sources are named and compiled.
struct ShaderRegistration {
    const char* vertexSuffix = nullptr;
    const char* pixelSuffix = nullptr;
    const char* vertexEntryPoint = nullptr;
    const char* pixelEntryPoint = nullptr;
    const char* vertexProfile = nullptr;
    const char* pixelProfile = nullptr;
    std::uint32_t compileFlags = 0;
    const char* sourceSuffix = nullptr;
    // Also an instanced vertex shader: the vertex suffix followed by "i", defining "DO_INSTANCING".
    bool instanced = false;
};

// Walks the directory and everything below it; beside every file whose name ends with the
// source suffix (name up to its last "." plus the suffixes) registers the vertex shader node,
// the instanced one when asked for, and the pixel shader node.
void registerShaders(const ShaderRegistration& registration, Core::FsNode* directory);

// Adds a node of the name to the directory whose handles compile with the parameters (their
// own node's path hash filled in here), behind a file of the same name, and makes a change of
// the source announce the node too. False when the node cannot be inserted.
bool registerHandle(ShaderParam parameters, Core::FsNode* directory, const char* name);

} // namespace Render
