#include "render/PipelineStateTable_Dx9.h"

#include <bit>
#include <cmath>

namespace Render {

namespace {

DWORD valueOf(const PipelineStateTable_Dx9::Entry& entry, std::uint32_t word)
{
    using Part = PipelineStateTable_Dx9::Entry::Part;
    switch (entry.part) {
    case Part::Bit:
        return (word >> entry.position) & 1u;
    case Part::Byte:
        return (word >> (8u * entry.position)) & 0xFFu;
    case Part::Word:
    case Part::Float:
        break;
    }
    return word;
}

bool differs(const PipelineStateTable_Dx9::Entry& entry, std::uint32_t word, std::uint32_t current)
{
    using Part = PipelineStateTable_Dx9::Entry::Part;
    switch (entry.part) {
    case Part::Bit:
        return (((word ^ current) >> entry.position) & 1u) != 0;
    case Part::Byte:
        return word != current && (((word ^ current) >> (8u * entry.position)) & 0xFFu) != 0;
    case Part::Word:
        return word != current;
    case Part::Float:
        return std::fabs(std::bit_cast<float>(word) - std::bit_cast<float>(current)) >=
               PipelineStateTable_Dx9::kFloatTolerance;
    }
    return false;
}

} // namespace

void PipelineStateTable_Dx9::set(IDirect3DDevice9* device, DWORD stage, DWORD state, DWORD value) const
{
    if (m_target == Target::SamplerState) {
        device->SetSamplerState(stage, state, value);
    } else {
        device->SetRenderState(state, value);
    }
}

void PipelineStateTable_Dx9::setAll(IDirect3DDevice9* device, const std::uint32_t* words, DWORD stage) const
{
    for (const Entry& entry : m_entries) {
        set(device, stage, entry.state, valueOf(entry, words[entry.word]));
    }
}

void PipelineStateTable_Dx9::setChanged(IDirect3DDevice9* device, const std::uint32_t* words,
                                        const std::uint32_t* current, DWORD stage) const
{
    for (const Entry& entry : m_entries) {
        if (differs(entry, words[entry.word], current[entry.word])) {
            set(device, stage, entry.state, valueOf(entry, words[entry.word]));
        }
    }
}

} // namespace Render
