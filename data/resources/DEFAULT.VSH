// Built-in fallback vertex shader: the vertex side of "/default.fx" (a mesh placed by its world
// matrix and seen through the pass's camera), compiled with the entry point std_VS.
float4x4 g_World;
float4x4 g_ViewProjection;

struct VertexIn
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct VertexOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    output.position = mul(mul(input.position, g_World), g_ViewProjection);
    output.uv = input.uv;
    return output;
}
