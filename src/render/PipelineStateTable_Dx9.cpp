/*
 * Walks a table of entries to turn the words of a state record into Direct3D 9 calls. For each
 * entry valueOf cuts the value out of its word, and set sends it as a render or sampler state
 * according to the table's target. setChanged first asks differs, so it needs a current record
 * that matches what the device holds.
 */
#include "render/PipelineStateTable_Dx9.h"

#include <bit>
#include <cmath>

namespace Render {

namespace {

DWORD valueOf(const PipelineStateTable_Dx9::Entry& entry, std::uint32_t word)
{
    using Slice = PipelineStateTable_Dx9::Entry::Slice;
    switch (entry.slice) {
    case Slice::Bit:
        return (word >> entry.position) & 1u;
    case Slice::Byte:
        // Byte 1 of 0x0000A500 is found by shifting right by 8 and masking, which gives 0xA5.
        return (word >> (8u * entry.position)) & 0xFFu;
    case Slice::Word:
    case Slice::Float:
        break;
    }
    // A float goes to the device as its raw bits, without conversion to an integer.
    return word;
}

bool differs(const PipelineStateTable_Dx9::Entry& entry, std::uint32_t word, std::uint32_t current)
{
    using Slice = PipelineStateTable_Dx9::Entry::Slice;
    switch (entry.slice) {
    case Slice::Bit:
        return (((word ^ current) >> entry.position) & 1u) != 0;
    case Slice::Byte:
        return word != current && (((word ^ current) >> (8u * entry.position)) & 0xFFu) != 0;
    case Slice::Word:
        return word != current;
    case Slice::Float:
        // Comparing values rather than bits makes 0.0 and -0.0 equal. A NaN on either side fails
        // the comparison and counts as unchanged.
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
