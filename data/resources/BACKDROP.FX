// Built-in backdrop effect: the boot image drawn over the whole target on the unit rectangle,
// whose corners are given in clip space already. The rectangle's texture coordinates run upwards
// from its lower left corner; the image's first row is its top.
sampler2D g_backdrop;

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
    output.position = float4(input.position.xy, 0.0, 1.0);
    output.uv = float2(input.uv.x, 1.0 - input.uv.y);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return tex2D(g_backdrop, input.uv);
}
