#pragma once
// The seven managers of device data the devices make.
#include "render/BlendData_Dx9.h"
#include "render/DepthStencilData_Dx9.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Material.h"
#include "render/PipelineState_Dx9.h"
#include "render/PixelShaderData.h"
#include "render/PixelShader_Dx9.h"
#include "render/RasterData_Dx9.h"
#include "render/Resources/DeviceDataManager.h"
#include "render/SamplerData_Dx9.h"
#include "render/VertexShaderData.h"
#include "render/VertexShader_Dx9.h"

namespace Render {

using MaterialDataManager = DeviceDataManager<Material, MaterialData, DeviceDataManagerBase::kMaterialManagerId>;
using BlendStateDataManager =
    DeviceDataManager<PipelineState_Dx9<BlendData>, BlendData_Dx9, DeviceDataManagerBase::kBlendStateManagerId>;
using SamplerStateDataManager = DeviceDataManager<PipelineState_Dx9<SamplerData>, SamplerData_Dx9,
                                              DeviceDataManagerBase::kSamplerStateManagerId>;
using DepthStencilStateDataManager = DeviceDataManager<PipelineState_Dx9<DepthStencilData>, DepthStencilData_Dx9,
                                                   DeviceDataManagerBase::kDepthStencilStateManagerId>;
using RasterStateDataManager =
    DeviceDataManager<PipelineState_Dx9<RasterData>, RasterData_Dx9, DeviceDataManagerBase::kRasterStateManagerId>;
using VertexShaderDataManager = DeviceDataManagerRebuildCache<VertexShader_Dx9, VertexShaderData,
                                                              DeviceDataManagerBase::kVertexShaderManagerId>;
using PixelShaderDataManager = DeviceDataManagerRebuildCache<PixelShader_Dx9, PixelShaderData,
                                                             DeviceDataManagerBase::kPixelShaderManagerId>;

} // namespace Render
