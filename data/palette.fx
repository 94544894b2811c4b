// The default effect in an owner's colour: a mesh placed by its world matrix, seen through the
// pass's camera, drawn in the colour of its palette value (the fourth component of
// "g_selectionColor") tinted by the first three. Matrices are applied to row vectors (mul(p, M)).
// Palette values 0 to 3 are the sea map's owner classes: merchants and towns, pirates, players,
// blockading towns; any other value takes a hue of its own.
float4x4 g_World;
float4x4 g_ViewProjection;
float4 g_selectionColor;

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

float3 paletteColour(float value)
{
    float index = floor(value + 0.5);
    if (index < 0.5)
        return float3(0.93, 0.90, 0.80);
    if (index < 1.5)
        return float3(0.20, 0.20, 0.22);
    if (index < 2.5)
        return float3(0.75, 0.10, 0.10);
    if (index < 3.5)
        return float3(0.95, 0.55, 0.10);
    float h = frac(index * 0.618034) * 6.0;
    return saturate(float3(abs(h - 3.0) - 1.0, 2.0 - abs(h - 2.0), 2.0 - abs(h - 4.0)));
}

float4 std_PS(VertexOut input) : COLOR0
{
    return float4(paletteColour(g_selectionColor.w) * g_selectionColor.rgb, 1.0);
}
