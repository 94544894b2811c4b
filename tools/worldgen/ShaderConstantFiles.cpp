// "/vs.sct" and "/ps.sct": the shader constants every vertex and every pixel shader shares. The
// renderer gives them the first registers (the smallest first) and writes them once per pass;
// each shader's own constants follow them. One "name,registers" line per float constant,
// "name,s" for a sampler; lines starting with ";" are comments.
#include "Files.h"

#include <string>

namespace Worldgen {

std::string vertexShaderConstants()
{
    return "; Vertex shader constants shared by every shader: name,registers\n"
           "; The camera of the pass\n"
           "g_ViewProjection,4\n"
           "g_View,4\n"
           "g_Projection,4\n"
           "g_ViewInverse,4\n"
           "g_ShadowViewProjection,4\n"
           "; Game time and its frame delta, real time and its frame delta, in seconds\n"
           "g_Time,1\n"
           "g_light0Dir,1\n"
           "g_wind,1\n"
           "g_cameraPositionDelta,1\n"
           "g_weatherData,1\n";
}

std::string pixelShaderConstants()
{
    return "; Pixel shader constants and samplers shared by every shader: name,registers or name,s\n"
           "g_Time,1\n"
           "g_light0Dir,1\n"
           "g_sunColor,1\n"
           "g_ambientColor,1\n"
           "g_fogColor,1\n"
           "g_waterColor,1\n"
           "g_waterData,1\n"
           "g_TargetResolution,1\n"
           "; The shadow map of the pass\n"
           "shdw,s\n";
}

} // namespace Worldgen
