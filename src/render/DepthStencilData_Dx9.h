#pragma once
#include "platform/render/D3d9.h"
#include "platform/render/D3dRef.h"
#include "render/DeviceObjects/BasePipeline.h"
#include "render/DeviceObjects/DepthStencilData.h"
#include "render/PipelineStateTable_Dx9.h"

namespace Render {

// The depth-stencil record as the Direct3D 9 device keeps it: the record and an optional recorded
// state block (counted) that `apply` uses in place of setting the states one by one.
class DepthStencilData_Dx9 : public DepthStencilData, public BasePipeline {
public:
    DepthStencilData_Dx9() = default;
    explicit DepthStencilData_Dx9(const DepthStencilData& record);
    ~DepthStencilData_Dx9() override;

    // Sets only what differs from the device's current record, then copies this record into it.
    virtual void applyChanged(IDirect3DDevice9* device, DepthStencilData& current) const;
    // Applies the state block when there is one; otherwise sets every state of the record.
    virtual void apply(IDirect3DDevice9* device) const;

    IDirect3DStateBlock9* stateBlock() const { return m_stateBlock.get(); }
    // Keeps the block (a reference added) in place of the one held before.
    void setStateBlock(IDirect3DStateBlock9* block);

    // The states a depth-stencil record drives, in the order they are set.
    static const PipelineStateTable_Dx9& stateTable();
    // Sets every state of a record's words (a command payload or a record).
    static void setStates(IDirect3DDevice9* device, const std::uint32_t* words);

private:
    D3dRef<IDirect3DStateBlock9> m_stateBlock;
};

} // namespace Render
