// A layer's texture ("tex0") over the whole target: the quad lies in the x-z plane with its
// corners at ±1, x to the right and z upwards on the target; its texture coordinates run from
// the top left.
sampler2D tex0;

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
    output.position = float4(input.position.x, input.position.z, 0.5, 1.0);
    output.uv = input.uv;
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return tex2D(tex0, input.uv);
}
