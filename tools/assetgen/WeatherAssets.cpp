// Raindrops, flakes and clouds are boxes scattered by a fixed sequence, so that every run writes
// the same meshes; they are drawn in the overlay material (blended, never writing depth).
#include "WeatherAssets.h"

#include "XmlText.h"

#include <cstdint>

namespace Assetgen {

namespace {

constexpr const char* kOverlayMaterial = "/materials/overlay.mat";
// Half the side of the square the weather covers: a town map is 768 units across.
constexpr float kHalfSpread = 400.0f;

// A fixed sequence of numbers in 0 … 1 (a linear congruential generator).
class Scatter {
public:
    explicit Scatter(std::uint32_t seed) : m_state(seed) {}
    float next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24);
    }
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
    float lowest;
    float highest;
    bool varied; // each box's width and depth scaled by 0.5 … 1.5 (clouds)
};

struct Weather {
    const char* asset;
    const char* description;
    std::vector<Layer> layers;
};

const std::vector<Weather>& weathers()
{
    static const std::vector<Weather> kWeathers = {
        {"weather_clouds",
         "Light clouds over the town: a few flat banks high up.",
         {{"cloud", 10, {40.0f, 6.0f, 30.0f}, 170.0f, 210.0f, true}}},
        {"weather_overcast",
         "An overcast sky over the town: many broad, low banks of cloud.",
         {{"cloud", 24, {60.0f, 10.0f, 45.0f}, 130.0f, 170.0f, true}}},
        {"weather_rain",
         "Rain over the town: thin falling streaks from the clouds to the ground.",
         {{"rain", 260, {0.06f, 3.0f, 0.06f}, 3.0f, 120.0f, false}}},
        {"weather_storm",
         "A storm over the town: dense rain under dark, low clouds.",
         {{"rain", 420, {0.08f, 4.0f, 0.08f}, 4.0f, 110.0f, false},
          {"cloud", 20, {70.0f, 14.0f, 50.0f}, 115.0f, 150.0f, true}}},
        {"weather_snow",
         "Snow over the town: small flakes drifting down.",
         {{"snow", 320, {0.25f, 0.25f, 0.25f}, 1.0f, 100.0f, false}}},
        {"weather_blizzard",
         "A blizzard over the town: thick flakes driven low over the roofs.",
         {{"snow", 640, {0.3f, 0.3f, 0.3f}, 1.0f, 60.0f, false}}},
    };
    return kWeathers;
}

void append(MeshGeometry& into, const MeshGeometry& part)
{
    const auto offset = static_cast<std::uint16_t>(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (const std::uint16_t index : part.indices) {
        into.indices.push_back(static_cast<std::uint16_t>(offset + index));
    }
}

MeshGeometry layerGeometry(const Layer& layer, Scatter& scatter)
{
    MeshGeometry geometry;
    geometry.section = layer.section;
    for (int i = 0; i < layer.count; ++i) {
        const float x = scatter.between(-kHalfSpread, kHalfSpread);
        const float y = scatter.between(layer.lowest, layer.highest);
        const float z = scatter.between(-kHalfSpread, kHalfSpread);
        const float centre[3] = {x, y, z};
        float half[3] = {layer.half[0], layer.half[1], layer.half[2]};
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
        Scatter scatter(seed++);
        MeshNode node;
        node.name = "weather";
        for (const Layer& layer : weather.layers) {
            node.geometries.push_back(layerGeometry(layer, scatter));
        }
        MeshSource mesh;
        mesh.name = weather.asset;
        mesh.nodes.push_back(std::move(node));
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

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
            x.leaf("Material", {{"section", layer.section}, {"shader", kOverlayMaterial}, {"buckets", "0"}});
        }
        x.close();
        x.close();
        files.emplace_back("assets/" + name + ".xml", x.text());
    }
    return files;
}

} // namespace Assetgen
