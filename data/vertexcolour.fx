// Shapes in world coordinates seen through the pass's camera, each vertex in its own colour.
// Matrices are applied to row vectors (mul(p, M)).
float4x4 g_ViewProjection;

struct VertexIn
{
    float4 position : POSITION;
    float4 colour : COLOR0;
};

struct VertexOut
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    output.position = mul(float4(input.position.xyz, 1.0), g_ViewProjection);
    output.colour = input.colour;
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return input.colour;
}
