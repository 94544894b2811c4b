/*
 * Applies a raster record to a Direct3D 9 device through one fixed table of render states. apply
 * uses the recorded state block when there is one and otherwise sets every state from the words,
 * while applyChanged sets only what differs from a record the caller keeps.
 */
#include "render/RasterData_Dx9.h"

#include <array>

namespace Render {

namespace {

using Slice = PipelineStateTable_Dx9::Entry::Slice;

// Four states share the Flags word: a value of 5 sets states 174 and 194 to 1 and states 176 and
// 16 to 0.
constexpr std::array<PipelineStateTable_Dx9::Entry, 8> kStates{{
    {RasterData::Flags, Slice::Bit, 0, 174},  // scissor test
    {RasterData::Flags, Slice::Bit, 1, 176},  // antialiased lines
    {RasterData::Flags, Slice::Bit, 2, 194},  // sRGB write
    {RasterData::Flags, Slice::Bit, 3, 16},   // last pixel
    {RasterData::CullMode, Slice::Word, 0, 22},
    {RasterData::FillMode, Slice::Word, 0, 8},
    {RasterData::DepthBias, Slice::Float, 0, 195},
    {RasterData::SlopeScaledDepthBias, Slice::Float, 0, 175},
}};

constexpr PipelineStateTable_Dx9 kTable(PipelineStateTable_Dx9::Target::RenderState, kStates);

} // namespace

RasterData_Dx9::RasterData_Dx9(const RasterData& record) : RasterData(record) {}

RasterData_Dx9::~RasterData_Dx9() = default;

void RasterData_Dx9::setStateBlock(IDirect3DStateBlock9* block) { m_stateBlock.reset(block); }

const PipelineStateTable_Dx9& RasterData_Dx9::stateTable() { return kTable; }

void RasterData_Dx9::setStates(IDirect3DDevice9* device, const std::uint32_t* words) { kTable.setAll(device, words); }

void RasterData_Dx9::applyChanged(IDirect3DDevice9* device, RasterData& current) const
{
    kTable.setChanged(device, words.data(), current.words.data());
    // The caller's record takes over these words, so the next applyChanged compares against this
    // one.
    current.words = words;
}

void RasterData_Dx9::apply(IDirect3DDevice9* device) const
{
    if (m_stateBlock) {
        m_stateBlock.get()->Apply();
        return;
    }
    kTable.setAll(device, words.data());
}

} // namespace Render
