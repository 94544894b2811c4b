#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericResource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Render {

// The generated file behind every ".vsh" and ".psh" file: compiles its ".fx" source once the
// source and its included files are loaded. Generated on the worker thread.
class ShaderHandle : public Core::FsGeneratedHandleAsync {
public:
    // A preprocessor define as the compiler takes it.
    struct Define {
        const char* name;
        const char* value;
    };
    static constexpr std::size_t kMaxGlobalDefines = 32;

    ~ShaderHandle() override;

    // Sets a define of the table every shader compiles with: an equal name (compared exactly)
    // gets the new value, a new name is appended unless 32 are held. The table keeps copies.
    static void setGlobalDefine(const char* name, const char* value);
    // The names and values in the order the names were first set.
    static std::vector<std::pair<std::string, std::string>> globalDefines();
    // Empties the table.
    static void clearGlobalDefines();

    // None while an input is not ready (the file is read again later); else the compiled shader
    // with the global defines.
    Core::RefPtr<Core::Buffer> generate() override;

    // The input of the path hash, loaded through the generic manager and kept by the handle;
    // none when the tree has no such file. Every input after the first (the source) makes a
    // change of its file announce a change of this handle's file too.
    Core::GenericResource* includeFile(std::uint32_t pathHash);

    // An input compiles with its current content once loaded and not being read again: a
    // changed file announces the shaders that read it while its new content is still coming.
    static bool inputReady(const Core::GenericResource& input);

    // The source first, then the included files in the order of their first inclusion.
    const std::vector<Core::RefPtr<Core::GenericResource>>& inputs() const { return m_inputs; }

    // The path hash of the handle's own file node.
    virtual std::uint32_t nodePathHash() const = 0;

protected:
    // The compiled shader; an empty buffer when compiling failed; none to be asked again later.
    virtual Core::RefPtr<Core::Buffer> compile(const Define* defines, std::size_t count) = 0;

private:
    std::vector<Core::RefPtr<Core::GenericResource>> m_inputs;
};

} // namespace Render
