#pragma once

namespace Render {

// The generated file behind every ".vsh" and ".psh" file: compiles its ".fx" source once the
// source and its included files are loaded.
class ShaderHandle {
public:
    // Sets a define of the table every shader compiles with: an equal name gets the new value,
    // a new name is appended unless 32 are held. The texts are not copied (interned ones last).
    static void setGlobalDefine(const char* name, const char* value);
};

} // namespace Render
