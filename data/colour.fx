// The one-colour effect: a mesh placed by its world matrix, seen through the pass's camera and
// filled with its material's colour. Matrices are applied to row vectors (mul(p, M)).
float4x4 g_World;
float4x4 g_ViewProjection;
float4 g_colour;

struct VertexIn
{
    float4 position : POSITION;
};

struct VertexOut
{
    float4 position : SV_Position;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    output.position = mul(mul(input.position, g_World), g_ViewProjection);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return g_colour;
}
