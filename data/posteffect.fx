// The post effect: the view's picture ("g_scene") over the whole target, the quad's corners given
// in clip space and its texture coordinates from the top left. It shows the picture as drawn.
sampler2D g_scene;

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
    output.position = float4(input.position.xy, 0.5, 1.0);
    output.uv = input.uv;
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return tex2D(g_scene, input.uv);
}
