// The sky: a box about the origin turned with the camera but never moved with it, so that it
// stays around the eye, and put on the far side of everything drawn (just short of the far
// plane). One flat colour. Matrices are applied to row vectors (mul(p, M)).
float4x4 g_View;
float4x4 g_Projection;
float4 g_skyColour;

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
    // Directions only: the view's turn without its move.
    float4 direction = mul(float4(input.position.xyz, 0.0), g_View);
    float4 clip = mul(float4(direction.xyz, 1.0), g_Projection);
    clip.z = clip.w * 0.99999;
    output.position = clip;
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return g_skyColour;
}
