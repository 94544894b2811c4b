#pragma once
#include "render/PipelineState.h"

#include <cstdint>
#include <vector>

namespace Render {

class ShaderConstantTable;
class StateSetStack;
class Texture;

// What one constant table asks of the device for a draw: the values of its registers and the
// textures and sampler states of its stages, taken from the parameters a state-set stack holds.
class ShaderBindings {
public:
    // The registers from `baseRegister` on, 16 bytes each.
    struct ConstantValues {
        std::uint32_t baseRegister = 0;
        std::vector<const float*> values;
    };

    struct TextureBinding {
        Texture* texture = nullptr; // none: the parameter is missing
        PipelineState<SamplerData>* sampler = nullptr;
    };
    // The stages from `firstStage` on, one binding per sampler of the table.
    struct TextureBindings {
        std::uint32_t firstStage = 0;
        std::uint32_t count = 0;
        std::vector<TextureBinding> bindings;
    };

    // The table's register values; each entry whose name the stack resolves points its first
    // min(register count, parameter bytes / 16) registers at the parameter's data.
    static void buildConstantValues(ConstantValues& out, const ShaderConstantTable& table,
                                    const StateSetStack& stack);
    // The table's samplers from its sampler base on, each with the texture and sampler state of
    // the texture parameter of its name.
    static void buildTextureBindings(TextureBindings& out, const ShaderConstantTable& table,
                                     const StateSetStack& stack);
};

} // namespace Render
