/*
 * Turns a blend record's packed words into Direct3D 9 render states through one constant table
 * shared by every instance. The full path replays a state block when one has been set and
 * otherwise sends every state from the words. The incremental path works against a second record
 * that stands for what the device holds now, and brings that record up to date afterwards.
 */
#include "render/BlendData_Dx9.h"

#include <array>

namespace Render {

namespace {

using Slice = PipelineStateTable_Dx9::Entry::Slice;

// Several states share one word here: a Flags value of 5 has bits 0 and 2 set, so states 27 and
// 206 are on and state 15 is off.
constexpr std::array<PipelineStateTable_Dx9::Entry, 15> kStates{{
    {BlendData::Flags, Slice::Bit, 0, 27},               // alpha blend enable
    {BlendData::Flags, Slice::Bit, 1, 15},               // alpha test enable
    {BlendData::Flags, Slice::Bit, 2, 206},              // separate alpha blend enable
    {BlendData::ColourWriteMasks, Slice::Byte, 0, 168},  // colour write enable, targets 0..3
    {BlendData::ColourWriteMasks, Slice::Byte, 1, 190},
    {BlendData::ColourWriteMasks, Slice::Byte, 2, 191},
    {BlendData::ColourWriteMasks, Slice::Byte, 3, 192},
    {BlendData::AlphaReference, Slice::Word, 0, 24},
    {BlendData::AlphaFunction, Slice::Word, 0, 25},
    {BlendData::SourceBlend, Slice::Word, 0, 19},
    {BlendData::DestinationBlend, Slice::Word, 0, 20},
    {BlendData::BlendOperation, Slice::Word, 0, 171},
    {BlendData::SourceBlendAlpha, Slice::Word, 0, 207},
    {BlendData::DestinationBlendAlpha, Slice::Word, 0, 208},
    {BlendData::BlendOperationAlpha, Slice::Word, 0, 209},
}};

constexpr PipelineStateTable_Dx9 kTable(PipelineStateTable_Dx9::Target::RenderState, kStates);

} // namespace

BlendData_Dx9::BlendData_Dx9(const BlendData& record) : BlendData(record) {}

BlendData_Dx9::~BlendData_Dx9() = default;

void BlendData_Dx9::setStateBlock(IDirect3DStateBlock9* block) { m_stateBlock.reset(block); }

const PipelineStateTable_Dx9& BlendData_Dx9::stateTable() { return kTable; }

void BlendData_Dx9::setStates(IDirect3DDevice9* device, const std::uint32_t* words) { kTable.setAll(device, words); }

void BlendData_Dx9::applyChanged(IDirect3DDevice9* device, BlendData& current) const
{
    kTable.setChanged(device, words.data(), current.words.data());
    // Copied only after the table has used the old words; copying first would make both sides
    // equal and hide every difference.
    current.words = words;
}

void BlendData_Dx9::apply(IDirect3DDevice9* device) const
{
    if (m_stateBlock) {
        m_stateBlock.get()->Apply();
        return;
    }
    kTable.setAll(device, words.data());
}

} // namespace Render
