// Full-screen pass, vertex side: the quad's corners are given in clip space already.
struct VertexIn { float4 position : POSITION; float2 uv : TEXCOORD0; };
struct VertexOut { float4 position : POSITION; float2 uv : TEXCOORD0; };

VertexOut main(VertexIn input)
{
    VertexOut output;
    output.position = input.position;
    output.uv = input.uv;
    return output;
}
