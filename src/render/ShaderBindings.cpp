/*
 * Joins a constant table's layout with the parameters on a state-set stack, giving the register
 * pointers and texture stages for one draw. Both functions look each table name up in the stack
 * and overwrite the caller's struct. The table must be built first, because its start registers
 * and register values come from its last build. Constant values are kept as pointers into the
 * parameters' data or the table's defaults, so they must not outlive either.
 */
#include "render/ShaderBindings.h"

#include "render/DeviceObjects/StateSetStack.h"
#include "render/ShaderConstantTable.h"
#include "render/TextureParameter.h"

#include <algorithm>

namespace Render {

void ShaderBindings::buildConstantValues(ConstantValues& out, const ShaderConstantTable& table,
                                         const StateSetStack& stack)
{
    out.baseRegister = table.baseRegister();
    out.values = table.registerValues();
    for (const ShaderConstantTable::Entry& entry : table.entries()) {
        const BaseParameter* parameter = stack.find(entry.name);
        if (parameter == nullptr) {
            continue;
        }
        const auto* data = static_cast<const float*>(parameter->getData());
        // An entry of 4 registers over 40 bytes of data takes min(4, 40 / 16) = 2; the other two
        // keep the table's defaults.
        const std::uint32_t registers =
            data != nullptr ? std::min<std::uint32_t>(entry.registerCount, parameter->getDataSize() / 16) : 0u;
        for (std::uint32_t i = 0; i < registers && entry.startRegister + i < out.values.size(); ++i) {
            out.values[entry.startRegister + i] = data + 4 * i;
        }
    }
}

void ShaderBindings::buildTextureBindings(TextureBindings& out, const ShaderConstantTable& table,
                                          const StateSetStack& stack)
{
    out.firstStage = table.samplerBase();
    out.count = static_cast<std::uint32_t>(table.samplers().size());
    out.bindings.clear();
    for (const char* name : table.samplers()) {
        TextureBinding binding;
        const BaseParameter* parameter = stack.find(name);
        // A parameter of the name that holds no texture (a matrix, say) binds none either.
        if (parameter != nullptr && parameter->getKind() == BaseParameter::kTextureKind) {
            const auto* texture = static_cast<const TextureParameter*>(parameter);
            binding.texture = texture->getValue();
            binding.sampler = texture->getSampler();
        }
        // Pushed even when nothing was found, so that binding i still belongs to stage firstStage
        // + i.
        out.bindings.push_back(binding);
    }
}

} // namespace Render
