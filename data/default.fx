// The default effect: a mesh placed by its world matrix, seen through the pass's camera and
// coloured by its diffuse texture. Matrices are applied to row vectors (mul(p, M)).
float4x4 g_World;
float4x4 g_ViewProjection;
sampler2D g_diffuseMap;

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

float4 std_PS(VertexOut input) : COLOR0
{
    return tex2D(g_diffuseMap, input.uv);
}
