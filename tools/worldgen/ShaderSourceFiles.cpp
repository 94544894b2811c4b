// "/default.fx": the effect of the renderer's default shaders ("/default.vsh" and
// "/default.psh"), in HLSL with the entry points the device compiles every effect with.
#include "Files.h"

#include <string>

namespace Worldgen {

std::string defaultEffect()
{
    return "// The default effect: a mesh placed by its world matrix, seen through the pass's camera and\n"
           "// coloured by its diffuse texture. Matrices are applied to row vectors (mul(p, M)).\n"
           "float4x4 g_World;\n"
           "float4x4 g_ViewProjection;\n"
           "sampler2D g_diffuseMap;\n"
           "\n"
           "struct VertexIn\n"
           "{\n"
           "    float4 position : POSITION;\n"
           "    float2 uv : TEXCOORD0;\n"
           "};\n"
           "\n"
           "struct VertexOut\n"
           "{\n"
           "    float4 position : SV_Position;\n"
           "    float2 uv : TEXCOORD0;\n"
           "};\n"
           "\n"
           "VertexOut std_VS(VertexIn input)\n"
           "{\n"
           "    VertexOut output;\n"
           "    output.position = mul(mul(input.position, g_World), g_ViewProjection);\n"
           "    output.uv = input.uv;\n"
           "    return output;\n"
           "}\n"
           "\n"
           "float4 std_PS(VertexOut input) : COLOR0\n"
           "{\n"
           "    return tex2D(g_diffuseMap, input.uv);\n"
           "}\n";
}

} // namespace Worldgen
