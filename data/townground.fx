// The town's ground: a terrain patch placed by its sector's world matrix, seen through the pass's
// camera. A vertex holds its place in its sector (0 … 1 along x and z), the height map's pixel
// (the height byte in its alpha), and the blend and overlay maps' pixels: the shares of road,
// building place and shore sand in red, green and blue, and the share of water over the ground in
// alpha. Each share lays its flat colour over the open ground's. Matrices are applied to row
// vectors (mul(p, M)).
float4x4 g_World;
float4x4 g_ViewProjection;
// A sector's extent along x and z, and the height of the byte 255.
float4 g_terrainScale;
float4 g_groundColour;
float4 g_roadColour;
float4 g_placeColour;
float4 g_shoreColour;
float4 g_seaColour;

struct VertexIn
{
    float2 grid : POSITION;
    float4 height : NORMAL;
    float4 blend : COLOR0;
    float4 overlay : COLOR1;
};

struct VertexOut
{
    float4 position : SV_Position;
    float4 colour : COLOR0;
};

VertexOut std_VS(VertexIn input)
{
    VertexOut output;
    float4 local = float4(input.grid.x * g_terrainScale.x, input.height.a * g_terrainScale.y,
                          input.grid.y * g_terrainScale.z, 1.0);
    output.position = mul(mul(local, g_World), g_ViewProjection);
    float4 colour = lerp(g_groundColour, g_shoreColour, input.blend.b);
    colour = lerp(colour, g_placeColour, input.blend.g);
    colour = lerp(colour, g_roadColour, input.blend.r);
    output.colour = lerp(colour, g_seaColour, input.overlay.a);
    return output;
}

float4 std_PS(VertexOut input) : COLOR0
{
    return input.colour;
}
