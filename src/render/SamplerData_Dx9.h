#pragma once
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"
#include "render/DeviceObjects/BasePipeline.h"
#include "render/DeviceObjects/SamplerData.h"
#include "render/PipelineStateTable_Dx9.h"

#include <array>

namespace Render {

// The sampler record as the Direct3D 9 device keeps it: the record and one optional recorded
// state block (counted) per sampler stage 0..7, which `apply` uses in place of setting the
// states one by one.
class SamplerData_Dx9 : public SamplerData, public BasePipeline {
public:
    static constexpr DWORD kStageCount = 8;

    SamplerData_Dx9() = default;
    // Copies the record; a maximum anisotropy of 0 is stored as 1.
    explicit SamplerData_Dx9(const SamplerData& record);
    ~SamplerData_Dx9() override;

    // Sets only what differs from the stage's current record, then copies this record into it.
    virtual void applyChanged(IDirect3DDevice9* device, DWORD stage, SamplerData& current) const;
    // Applies the stage's state block when there is one; otherwise sets every state of the record.
    virtual void apply(IDirect3DDevice9* device, DWORD stage) const;

    // Null for a stage without a block (and for stages 8 and above).
    IDirect3DStateBlock9* stateBlock(DWORD stage) const;
    // Keeps the block (a reference added) for the stage in place of the one held before; stages 8
    // and above keep none.
    void setStateBlock(DWORD stage, IDirect3DStateBlock9* block);

    // The sampler states a record drives, in the order they are set.
    static const PipelineStateTable_Dx9& stateTable();
    // Sets every sampler state of a record's words (a command payload or a record) on the stage.
    static void setStates(IDirect3DDevice9* device, DWORD stage, const std::uint32_t* words);

private:
    std::array<D3dRef<IDirect3DStateBlock9>, kStageCount> m_stateBlocks;
};

} // namespace Render
