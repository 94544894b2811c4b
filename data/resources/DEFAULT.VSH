// Built-in fallback vertex shader: passes position and texture coordinate through.
float4x4 worldViewProjection;

struct VertexIn { float4 position : POSITION; float2 uv : TEXCOORD0; };
struct VertexOut { float4 position : POSITION; float2 uv : TEXCOORD0; };

VertexOut main(VertexIn input)
{
    VertexOut output;
    output.position = mul(input.position, worldViewProjection);
    output.uv = input.uv;
    return output;
}
