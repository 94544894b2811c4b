// The sea of a sea battle: the water grid (x and y in -1 … 1) spread over the sea plane by
// "g_Scale" (x across, z from y), placed by its world matrix, seen through the pass's camera and
// filled with its material's colour. Matrices are applied to row vectors (mul(p, M)).
float4x4 g_World;
float4x4 g_ViewProjection;
float4 g_Scale;
float4 g_colour;

struct VertexIn
{
    float4 position : POSITION;
    float4 normal : NORMAL;
};

struct VertexOut
{
    float4 position : SV_Position;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    float4 spread = float4(input.position.x * g_Scale.x, 0.0, input.position.y * g_Scale.z, 1.0);
    output.position = mul(mul(spread, g_World), g_ViewProjection);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return g_colour;
}
