// The skinned one-colour effect: a mesh whose vertices follow the bones of its skin, seen through
// the pass's camera and filled with its material's colour. The palette "g_Skeleton" holds three
// vectors per bone (up to 16 bones): the columns of the matrix that takes a vertex from the mesh
// to the world, the object's placing included, so no world matrix is applied after it. Each
// vertex names four bones and their weights. Matrices are applied to row vectors (mul(p, M)).
float4x4 g_ViewProjection;
float4 g_colour;
float4 g_Skeleton[48];

struct VertexIn
{
    float4 position : POSITION;
    float4 weights : BLENDWEIGHT;
    float4 bones : BLENDINDICES;
};

struct VertexOut
{
    float4 position : SV_Position;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    float3 world = float3(0.0, 0.0, 0.0);
    for (int k = 0; k < 4; ++k) {
        int first = 3 * min((int)input.bones[k], 15);
        float3 placed = float3(dot(input.position, g_Skeleton[first]), dot(input.position, g_Skeleton[first + 1]),
                               dot(input.position, g_Skeleton[first + 2]));
        world += input.weights[k] * placed;
    }
    output.position = mul(float4(world, 1.0), g_ViewProjection);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return g_colour;
}
