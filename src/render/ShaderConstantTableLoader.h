#pragma once
#include "core/ReferencedObject.h"

#include <cstdint>

namespace Render {

class ShaderConstantTable;

// Fills a constant table from its ".sct" file, again whenever the file changes.
class ShaderConstantTableLoader : public Core::ReferencedObject {
public:
    ShaderConstantTableLoader(std::uint32_t pathHash, ShaderConstantTable* table);
};

} // namespace Render
