/*
 * Turns the words of a depth-stencil record into Direct3D 9 render states through one constant
 * table. The device is reached by setting every state, by setting the changed ones, or by
 * replaying a recorded state block. Of these, applyChanged alone updates the caller's current
 * record; after the others the caller has to keep that record in step.
 */
#include "render/DepthStencilData_Dx9.h"

#include <array>

namespace Render {

namespace {

using Slice = PipelineStateTable_Dx9::Entry::Slice;

// Bit entries pick one bit of the flag word and Word entries pass a whole word: 4 + 12 = 16
// entries from 13 words. The default flags, 2, turn state 14 on and leave 7, 52 and 185 off.
constexpr std::array<PipelineStateTable_Dx9::Entry, 16> kStates{{
    {DepthStencilData::Flags, Slice::Bit, 0, 7},    // depth enable
    {DepthStencilData::Flags, Slice::Bit, 1, 14},   // depth write enable
    {DepthStencilData::Flags, Slice::Bit, 2, 52},   // stencil enable
    {DepthStencilData::Flags, Slice::Bit, 3, 185},  // two-sided stencil
    {DepthStencilData::DepthFunction, Slice::Word, 0, 23},
    {DepthStencilData::StencilReference, Slice::Word, 0, 57},
    {DepthStencilData::StencilMask, Slice::Word, 0, 58},
    {DepthStencilData::StencilWriteMask, Slice::Word, 0, 59},
    {DepthStencilData::StencilPass, Slice::Word, 0, 55},
    {DepthStencilData::StencilFail, Slice::Word, 0, 53},
    {DepthStencilData::StencilDepthFail, Slice::Word, 0, 54},
    {DepthStencilData::StencilFunction, Slice::Word, 0, 56},
    {DepthStencilData::CcwStencilPass, Slice::Word, 0, 188},
    {DepthStencilData::CcwStencilFail, Slice::Word, 0, 186},
    {DepthStencilData::CcwStencilDepthFail, Slice::Word, 0, 187},
    {DepthStencilData::CcwStencilFunction, Slice::Word, 0, 189},
}};

constexpr PipelineStateTable_Dx9 kTable(PipelineStateTable_Dx9::Target::RenderState, kStates);

} // namespace

DepthStencilData_Dx9::DepthStencilData_Dx9(const DepthStencilData& record) : DepthStencilData(record) {}

DepthStencilData_Dx9::~DepthStencilData_Dx9() = default;

void DepthStencilData_Dx9::setStateBlock(IDirect3DStateBlock9* block) { m_stateBlock.reset(block); }

const PipelineStateTable_Dx9& DepthStencilData_Dx9::stateTable() { return kTable; }

void DepthStencilData_Dx9::setStates(IDirect3DDevice9* device, const std::uint32_t* words) { kTable.setAll(device, words); }

void DepthStencilData_Dx9::applyChanged(IDirect3DDevice9* device, DepthStencilData& current) const
{
    // Compare first, copy after. If current did not match the device, a needed state would be
    // skipped.
    kTable.setChanged(device, words.data(), current.words.data());
    current.words = words;
}

void DepthStencilData_Dx9::apply(IDirect3DDevice9* device) const
{
    if (m_stateBlock) {
        m_stateBlock.get()->Apply();
        return;
    }
    kTable.setAll(device, words.data());
}

} // namespace Render
