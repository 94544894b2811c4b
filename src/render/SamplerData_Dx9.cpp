/*
 * Puts a sampler record onto a Direct3D 9 sampler stage, through one table that maps the record's
 * words to device states. A stage can be set in full, by difference against the record it
 * currently shows, or by a recorded state block. The difference path relies on the caller keeping
 * one current record per stage that matches the device.
 */
#include "render/SamplerData_Dx9.h"

namespace Render {

namespace {

using Slice = PipelineStateTable_Dx9::Entry::Slice;

// The mip bias is the one entry passed as a float; the others go through as plain words.
constexpr std::array<PipelineStateTable_Dx9::Entry, 10> kStates{{
    {SamplerData::MinFilter, Slice::Word, 0, 6},
    {SamplerData::MagFilter, Slice::Word, 0, 5},
    {SamplerData::MipFilter, Slice::Word, 0, 7},
    {SamplerData::AddressU, Slice::Word, 0, 1},
    {SamplerData::AddressV, Slice::Word, 0, 2},
    {SamplerData::AddressW, Slice::Word, 0, 3},
    {SamplerData::MipLodBias, Slice::Float, 0, 8},
    {SamplerData::MaxAnisotropy, Slice::Word, 0, 10},
    {SamplerData::MaxMipLevel, Slice::Word, 0, 9},
    {SamplerData::BorderColour, Slice::Word, 0, 4},
}};

constexpr PipelineStateTable_Dx9 kTable(PipelineStateTable_Dx9::Target::SamplerState, kStates);

} // namespace

SamplerData_Dx9::SamplerData_Dx9(const SamplerData& record) : SamplerData(record)
{
    if (words[MaxAnisotropy] == 0) {
        words[MaxAnisotropy] = 1;
    }
}

SamplerData_Dx9::~SamplerData_Dx9() = default;

IDirect3DStateBlock9* SamplerData_Dx9::stateBlock(DWORD stage) const
{
    return stage < kStageCount ? m_stateBlocks[stage].get() : nullptr;
}

void SamplerData_Dx9::setStateBlock(DWORD stage, IDirect3DStateBlock9* block)
{
    if (stage >= kStageCount) {
        return;
    }
    // A null block empties the slot, after which apply sets the stage's states from the record
    // again.
    m_stateBlocks[stage].reset(block);
}

const PipelineStateTable_Dx9& SamplerData_Dx9::stateTable() { return kTable; }

void SamplerData_Dx9::setStates(IDirect3DDevice9* device, DWORD stage, const std::uint32_t* words)
{
    kTable.setAll(device, words, stage);
}

void SamplerData_Dx9::applyChanged(IDirect3DDevice9* device, DWORD stage, SamplerData& current) const
{
    // The comparison has to come before the copy, or nothing would differ and no state would be
    // set. If the current record is out of step with the device, states that look equal are
    // skipped.
    kTable.setChanged(device, words.data(), current.words.data(), stage);
    current.words = words;
}

void SamplerData_Dx9::apply(IDirect3DDevice9* device, DWORD stage) const
{
    // The block stands in for the record's words, so it must have been recorded from the same
    // states. Unlike applyChanged, neither path here updates a current record.
    if (IDirect3DStateBlock9* block = stateBlock(stage)) {
        block->Apply();
        return;
    }
    kTable.setAll(device, words.data(), stage);
}

} // namespace Render
