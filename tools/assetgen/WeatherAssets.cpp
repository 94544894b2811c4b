// Raindrops, flakes and clouds are boxes scattered by a fixed sequence, so that every run writes
// the same meshes; each layer is drawn in a blended colour of its own (never writing depth).
#include "WeatherAssets.h"

#include "XmlText.h"

#include <cstdint>

namespace Assetgen {

namespace {

// The layers' materials: one colour each, blended, tested against depth but never written, both
// sides drawn.
struct LayerMaterial {
    // Names the material file twice: as the ".matsource" that weatherMaterialSources writes and as
    // the ".mat" that the asset definitions refer to.
    const char* name;
    const char* description;
    // Red, green, blue and alpha as text, handed unchanged to the effect's "g_colour". An alpha
    // below 1 lets what lies behind show through.
    const char* colour;
};
constexpr LayerMaterial kCloud{"weather_cloud", "The town's clouds: a light grey white.", "0.9 0.91 0.93 0.55"};
constexpr LayerMaterial kStormCloud{"weather_storm_cloud", "The town's storm clouds: a dark slate grey.",
                                    "0.36 0.38 0.42 0.75"};
constexpr LayerMaterial kRain{"weather_rain", "The town's rain: thin grey blue streaks.", "0.62 0.68 0.76 0.45"};
constexpr LayerMaterial kSnow{"weather_snow", "The town's snow: white flakes.", "0.97 0.97 1 0.85"};
// weatherMaterialSources walks this list, not the layers. A material that a layer uses but that is
// not entered here would be referred to by an asset without its source being written.
constexpr const LayerMaterial* kLayerMaterials[] = {&kCloud, &kStormCloud, &kRain, &kSnow};
// Half the side of the square the weather covers: a town map is 768 units across.
constexpr float kHalfSpread = 400.0f;

// A fixed sequence of numbers in 0 … 1 (a linear congruential generator).
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) : m_state(seed) {}
    float next()
    {
        // The unsigned arithmetic wraps at 2^32, which is the generator's modulus. From seed 1 the
        // state becomes 1664525 + 1013904223 = 1015568748.
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat soonest, so they are dropped. The remaining 24
        // bits fit a float exactly, and the result stays below 1. The state 1015568748 gives
        // 3967065 / 16777216, about 0.236.
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24);
    }
    // Takes one number from the sequence per call. With 0.236 the range -400 to 400 gives about
    // -211.
    float between(float low, float high) { return low + (high - low) * next(); }

private:
    std::uint32_t m_state;
};

// The shapes of one section: `count` boxes of the half extents, their centres scattered over the
// square and between the heights.
struct Layer {
    const char* section;
    int count;
    float half[3];
    // Both heights bound the box's centre, not its edges. Rain with a half height of 3 therefore
    // starts at 3, so that its lowest streaks end at the ground.
    float lowest;
    float highest;
    bool varied; // each box's width and depth scaled by 0.5 … 1.5 (clouds)
    // A reference, so the material must outlive the layer; the constants above last for the whole
    // run.
    const LayerMaterial& material;
};

struct Weather {
    const char* asset;
    const char* description;
    std::vector<Layer> layers;
};

const std::vector<Weather>& weathers()
{
    // The order matters: weatherMeshes seeds each weather by its place in this list, so an entry
    // inserted in the middle scatters all later ones anew. Adding at the end leaves the existing
    // meshes as they are.
    static const std::vector<Weather> kWeathers = {
        {"weather_clouds",
         "Light clouds over the town: a few flat banks high up.",
         {{"cloud", 10, {40.0f, 6.0f, 30.0f}, 170.0f, 210.0f, true, kCloud}}},
        {"weather_overcast",
         "An overcast sky over the town: many broad, low banks of cloud.",
         {{"cloud", 24, {60.0f, 10.0f, 45.0f}, 130.0f, 170.0f, true, kCloud}}},
        {"weather_rain",
         "Rain over the town: thin falling streaks from the clouds to the ground.",
         {{"rain", 260, {0.06f, 3.0f, 0.06f}, 3.0f, 120.0f, false, kRain}}},
        {"weather_storm",
         "A storm over the town: dense rain under dark, low clouds.",
         {{"rain", 420, {0.08f, 4.0f, 0.08f}, 4.0f, 110.0f, false, kRain},
          {"cloud", 20, {70.0f, 14.0f, 50.0f}, 115.0f, 150.0f, true, kStormCloud}}},
        {"weather_snow",
         "Snow over the town: small flakes drifting down.",
         {{"snow", 320, {0.25f, 0.25f, 0.25f}, 1.0f, 100.0f, false, kSnow}}},
        {"weather_blizzard",
         "A blizzard over the town: thick flakes driven low over the roofs.",
         {{"snow", 640, {0.3f, 0.3f, 0.3f}, 1.0f, 60.0f, false, kSnow}}},
    };
    return kWeathers;
}

void append(MeshGeometry& into, const MeshGeometry& part)
{
    // Read before the insertion, since it is the index that the part's first vertex will get.
    // Indices have 16 bits: the blizzard's 640 boxes share one geometry, which leaves room for at
    // most 102 vertices per box. Raising a count lowers that limit.
    const auto offset = static_cast<std::uint16_t>(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (const std::uint16_t index : part.indices) {
        into.indices.push_back(static_cast<std::uint16_t>(offset + index));
    }
}

// Merges all boxes of a layer into one geometry. The generator comes by reference and moves on, so
// a second layer continues where the first stopped: the storm's clouds follow the 1260 numbers of
// its 420 streaks, and changing the rain's count moves the clouds too.
MeshGeometry layerGeometry(const Layer& layer, Scatter& scatter)
{
    MeshGeometry geometry;
    geometry.section = layer.section;
    for (int i = 0; i < layer.count; ++i) {
        // One draw per statement fixes the order x, y, z. Drawn as arguments of a single call,
        // their order would be up to the compiler and the meshes could differ between builds.
        const float x = scatter.between(-kHalfSpread, kHalfSpread);
        const float y = scatter.between(layer.lowest, layer.highest);
        const float z = scatter.between(-kHalfSpread, kHalfSpread);
        const float centre[3] = {x, y, z};
        float half[3] = {layer.half[0], layer.half[1], layer.half[2]};
        // The height stays as given. A light cloud's half width of 40 becomes 20 to 60. A varied
        // box uses five numbers of the sequence, any other three.
        if (layer.varied) {
            half[0] *= scatter.between(0.5f, 1.5f);
            half[2] *= scatter.between(0.5f, 1.5f);
        }
        append(geometry, box(layer.section, centre, half));
    }
    return geometry;
}

} // namespace

std::vector<MeshSource> weatherMeshes()
{
    std::vector<MeshSource> meshes;
    std::uint32_t seed = 1;
    for (const Weather& weather : weathers()) {
        // A fresh generator per weather keeps a change in one weather's layers from moving the
        // boxes of the others.
        Scatter scatter(seed++);
        MeshNode node;
        node.name = "weather";
        for (const Layer& layer : weather.layers) {
            // Layers are not merged by section here, so each layer of a weather should have a
            // section name of its own, as the storm's "rain" and "cloud" do.
            node.geometries.push_back(layerGeometry(layer, scatter));
        }
        MeshSource mesh;
        mesh.name = weather.asset;
        mesh.nodes.push_back(std::move(node));
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

// Goes through the same table as weatherMeshes, so the names and sections match the meshes. No
// ".pick" file is listed, and the meshes are not marked pickable either.
std::vector<std::pair<std::string, std::string>> weatherAssetSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const Weather& weather : weathers()) {
        const std::string name = weather.asset;
        XmlText x;
        x.comment(weather.description);
        x.open("Asset", {{"name", name}});
        x.open("MeshGroup", {{"name", name}});
        x.leaf("Mesh", {{"name", "/meshes/" + name + ".mesh"}, {"type", "mesh"}});
        for (const Layer& layer : weather.layers) {
            x.leaf("Material", {{"section", layer.section},
                                {"shader", std::string("/materials/") + layer.material.name + ".mat"},
                                {"buckets", "0"}});
        }
        x.close();
        x.close();
        files.emplace_back("assets/" + name + ".xml", x.text());
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> weatherMaterialSources()
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const LayerMaterial* layer : kLayerMaterials) {
        // The values are matched to the fields by position. The four materials share the effect
        // "colour" and its states, and differ in name, description and "g_colour".
        const MaterialSource material{layer->name,
                                      std::string(layer->description) +
                                          " Blended, tested against depth but never written, both sides drawn.",
                                      "/shader/alphablend.blendstate",
                                      "/shader/depthtest.depthstencilstate",
                                      "/shader/nocull.rasterstate",
                                      "colour",
                                      {{"g_colour", layer->colour}},
                                      ""};
        files.emplace_back(std::string("materials/") + layer->name + ".matsource", materialSourceText(material));
    }
    return files;
}

} // namespace Assetgen
