// The lit one-colour effect: a mesh placed by its world matrix, seen through the pass's camera and
// filled with its material's colour lit by the view's sun: the ambient light everywhere and the
// sun's colour as far as the surface faces it ("g_light0Dir" is the direction the light travels).
// The view's context parameters give the light; the normal is turned by the world matrix, which
// only places and turns. Matrices are applied to row vectors (mul(p, M)).
float4x4 g_World;
float4x4 g_ViewProjection;
float4 g_colour;
float4 g_light0Dir;
float4 g_sunColor;
float4 g_ambientColor;

struct VertexIn
{
    float4 position : POSITION;
    float3 normal : NORMAL;
};

struct VertexOut
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    output.position = mul(mul(input.position, g_World), g_ViewProjection);
    float3 normal = normalize(mul(float4(input.normal, 0.0), g_World).xyz);
    float facing = saturate(dot(normal, -g_light0Dir.xyz));
    float3 light = g_ambientColor.rgb + g_sunColor.rgb * facing;
    output.colour = float4(saturate(g_colour.rgb * light), g_colour.a);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return input.colour;
}
