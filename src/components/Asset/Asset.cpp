/*
 * Turns an Asset XML element into mesh, animation, sound and terrain groups. Asset::parse hands
 * each child element it knows to a parse function for that kind, which fills a plain structure,
 * and skips the others. Names are interned and paths are reduced to hashes, so the path text
 * itself is not kept. Missing attributes get defaults instead of stopping the parse.
 * AssetMesh::requestPickData is a separate step for after the parse, as it relies on the mesh's
 * kind and file hash.
 */
#include "components/Asset/Asset.h"

#include "components/Component.h"
#include "core/Hash.h"
#include "services/serialization/TypeInfo.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <typeinfo>

namespace Components {

namespace {

// The interned attribute, the empty text when it is missing.
const char* internedAttribute(const TiXmlElement& element, const char* attribute)
{
    const char* value = element.Attribute(attribute);
    // Missing and empty attributes give the same interned text.
    return internName(value != nullptr ? value : "");
}

const char* attributeOr(const TiXmlElement& element, const char* attribute, const char* fallback)
{
    const char* value = element.Attribute(attribute);
    return value != nullptr ? value : fallback;
}

// The path hash of the attribute's text, or the fallback's; 0 when both are missing.
std::uint32_t pathAttribute(const TiXmlElement& element, const char* attribute, const char* fallback = nullptr)
{
    const char* path = attributeOr(element, attribute, fallback);
    return path != nullptr ? Core::hashString(0, path) : 0;
}

std::uint32_t unsignedAttribute(const TiXmlElement& element, const char* attribute, const char* fallback)
{
    // Base 0 reads "0x10" as 16 and "010" as 8. The fallback replaces only a missing attribute;
    // text without digits gives 0.
    return static_cast<std::uint32_t>(std::strtoul(attributeOr(element, attribute, fallback), nullptr, 0));
}

float floatAttribute(const TiXmlElement& element, const char* attribute, const char* fallback)
{
    // Text that is no number gives 0, not the fallback.
    return static_cast<float>(std::strtod(attributeOr(element, attribute, fallback), nullptr));
}

// "%f %f %f %f": the values not given stay 0.
std::array<float, 4> fourFloats(const TiXmlElement& element, const char* attribute)
{
    std::array<float, 4> values{};
    std::sscanf(attributeOr(element, attribute, "0 0 0 0"), "%f %f %f %f", &values[0], &values[1], &values[2],
                &values[3]);
    return values;
}

// Bucket numbers separated by single spaces (empty tokens skipped); each sets bit (n AND 31).
std::uint32_t bucketMask(const char* text)
{
    // "1 3" gives binary 1010, and "33" sets bit 1 because 33 AND 31 is 1. Null text gives an
    // empty mask.
    std::uint32_t mask = 0;
    const std::string_view all(text != nullptr ? text : "");
    std::size_t start = 0;
    while (start <= all.size()) {
        // Without a further space find returns npos, which min turns into the text's end; the
        // start then moves one past it and the loop stops.
        const std::size_t end = std::min(all.find(' ', start), all.size());
        if (end > start) {
            // strtoul needs a terminated text, which a string_view does not promise.
            const std::string token(all.substr(start, end - start));
            mask |= 1u << (std::strtoul(token.c_str(), nullptr, 0) & 31u);
        }
        start = end + 1;
    }
    return mask;
}

bool named(const TiXmlElement& element, std::string_view name) { return element.ValueStr() == name; }

std::size_t countChildren(const TiXmlElement& parent, const char* name)
{
    // Direct children only. Callers use the count to reserve space before filling a list, and
    // parseTerrain uses it as the size of its sector list.
    std::size_t count = 0;
    for (const TiXmlElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        ++count;
    }
    return count;
}

AssetMaterial parseMaterial(const TiXmlElement& element)
{
    AssetMaterial material;
    material.section = internedAttribute(element, "section");
    material.shader = internedAttribute(element, "shader");
    material.buckets = bucketMask(element.Attribute("buckets"));
    material.vectors.reserve(countChildren(element, "Vector"));
    material.textures.reserve(countChildren(element, "Texture"));
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (named(*child, "Vector")) {
            AssetVectorParam& vector = material.vectors.emplace_back();
            vector.name = internedAttribute(*child, "name");
            vector.value = fourFloats(*child, "value");
        } else if (named(*child, "Texture")) {
            AssetTextureParam& texture = material.textures.emplace_back();
            texture.name = internedAttribute(*child, "name");
            // A missing value falls back to the hash of a placeholder path, whereas a missing
            // sampler stays 0.
            texture.texture = pathAttribute(*child, "value", "/textures/invalid2d.dds");
            texture.sampler = pathAttribute(*child, "sampler");
        }
    }
    return material;
}

AssetMeshGroup parseMeshGroup(const TiXmlElement& element)
{
    AssetMeshGroup group;
    group.name = internedAttribute(element, "name");
    group.meshes.reserve(countChildren(element, "Mesh"));
    group.materials.reserve(countChildren(element, "Material"));
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (named(*child, "Mesh")) {
            AssetMesh& mesh = group.meshes.emplace_back();
            // Only the path's hash is kept; requestPickData later looks the resource up by it.
            mesh.file = pathAttribute(*child, "name");
            // A missing type counts as any other text than "mesh": a picking mesh.
            const char* type = child->Attribute("type");
            // Case does not matter, so "Mesh" and "MESH" also make a render mesh.
            const bool render = type != nullptr && strcasecmp(type, "mesh") == 0;
            mesh.kind = render ? AssetMesh::RenderMesh : AssetMesh::PickingMesh;
        } else if (named(*child, "Material")) {
            group.materials.push_back(parseMaterial(*child));
        }
    }
    return group;
}

// The start and the edge ends are stored as names without being matched against the nodes, so the
// order of elements in the group does not matter.
MotionGraph parseAnimationGroup(const TiXmlElement& element)
{
    MotionGraph graph;
    graph.start = internedAttribute(element, "start");
    graph.skeletons.reserve(countChildren(element, "Skeleton"));
    graph.nodes.reserve(countChildren(element, "Node"));
    graph.edges.reserve(countChildren(element, "Edge"));
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (named(*child, "Skeleton")) {
            graph.skeletons.push_back(pathAttribute(*child, "name"));
        } else if (named(*child, "Node")) {
            MotionNode& node = graph.nodes.emplace_back();
            node.name = internedAttribute(*child, "name");
            // An exact, case-sensitive match; a missing or different text gives the default
            // choice.
            node.select = std::strcmp(attributeOr(*child, "select", ""), "random") == 0 ? MotionNode::RandomChoice
                                                                                       : MotionNode::DefaultChoice;
            node.animations.reserve(countChildren(*child, "Animation"));
            for (const TiXmlElement* animation = child->FirstChildElement("Animation"); animation != nullptr;
                 animation = animation->NextSiblingElement("Animation")) {
                // A missing weight counts as 1; a weight that is not a number becomes 0.
                node.animations.push_back(
                    MotionAnimation{pathAttribute(*animation, "name"), floatAttribute(*animation, "weight", "1")});
            }
        } else if (named(*child, "Edge")) {
            MotionEdge& edge = graph.edges.emplace_back();
            edge.from = internedAttribute(*child, "from");
            edge.to = internedAttribute(*child, "to");
            const std::string_view as = attributeOr(*child, "as", "");
            // Missing or unlisted text gives None, and the comparison is case-sensitive.
            edge.kind = as == "EndOfMotion" ? MotionEdge::EndOfMotion
                        : as == "Blend"     ? MotionEdge::Blend
                        : as == "Switch"    ? MotionEdge::Switch
                                            : MotionEdge::None;
            edge.time = floatAttribute(*child, "time", "0");
        }
    }
    return graph;
}

AssetSoundGroup parseSoundGroup(const TiXmlElement& element)
{
    AssetSoundGroup group;
    group.name = internedAttribute(element, "name");
    group.events.reserve(countChildren(element, "Event"));
    group.sounds.reserve(countChildren(element, "Sound"));
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Events and sounds share one shape, so the element's name only picks which list receives
        // the entry.
        const bool event = named(*child, "Event");
        if (event || named(*child, "Sound")) {
            (event ? group.events : group.sounds)
                .push_back(AssetSoundEntry{internedAttribute(*child, "name"), internedAttribute(*child, "value")});
        }
    }
    return group;
}

std::shared_ptr<AssetTerrain> parseTerrain(const TiXmlElement& element)
{
    auto terrain = std::make_shared<AssetTerrain>();
    terrain->primarySampler = internedAttribute(element, "primarysampler");
    terrain->sectorSize = unsignedAttribute(element, "sectorsize", "256");
    terrain->heightmap = pathAttribute(element, "heightmap");
    terrain->blendmap = pathAttribute(element, "blendmap");
    terrain->overlaymap = pathAttribute(element, "overlaymap");
    // Preset to 1 because sscanf leaves a value it cannot read untouched: "4" gives 4 by 1
    // sectors.
    int sectorsX = 1;
    int sectorsY = 1;
    std::sscanf(attributeOr(element, "sectors", "1 1"), "%d %d", &sectorsX, &sectorsY);
    terrain->sectorsX = sectorsX;
    terrain->sectorsY = sectorsY;
    terrain->scaling = fourFloats(element, "scaling");
    terrain->position = fourFloats(element, "position");
    terrain->waterDepth = floatAttribute(element, "waterdepth", "256");
    // One entry per Sector element; an entry that no Sector fills keeps the invalid texture, and
    // an id past the entries is ignored.
    terrain->sectorTextures.assign(countChildren(element, "Sector"), Core::hashString(0, "TextureInvalid"));
    for (const TiXmlElement* sector = element.FirstChildElement("Sector"); sector != nullptr;
         sector = sector->NextSiblingElement("Sector")) {
        // With three Sector elements of ids 0, 1 and 7, entries 0 and 1 are filled, entry 2 keeps
        // the invalid texture and id 7 is dropped. A missing id means 0, and a repeated id
        // overwrites the earlier one.
        const unsigned long id = std::strtoul(attributeOr(*sector, "id", "0"), nullptr, 0);
        if (id < terrain->sectorTextures.size()) {
            // Hashes the same fallback text as the preset, so a Sector without a texture equals an
            // unfilled entry.
            terrain->sectorTextures[id] = pathAttribute(*sector, "texture", "TextureInvalid");
        }
    }
    return terrain;
}

AssetTerrainGroup parseTerrainGroup(const TiXmlElement& element)
{
    AssetTerrainGroup group;
    group.materials.reserve(countChildren(element, "Material"));
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (named(*child, "Terrain")) {
            group.terrain = parseTerrain(*child); // the last one counts
        } else if (named(*child, "Material")) {
            group.materials.push_back(parseMaterial(*child));
        }
    }
    return group;
}

} // namespace

void AssetMesh::requestPickData()
{
    // Render meshes pass through untouched, so a caller can run this on each mesh of a group.
    if (kind != PickingMesh) {
        return;
    }
    if (MeshDataManager* manager = MeshDataManager::instance()) {
        // The result replaces the resource held so far, even when the lookup finds none. The load
        // is only requested, so callers should not count on the data being there on return.
        pickResource = manager->getResource(file);
        if (pickResource) {
            pickResource->requestLoad();
        }
    }
}

Asset::Asset() : m_name(internName("")) {}

Asset::~Asset() = default;

void Asset::registerType()
{
    Serialization::TypeLibrary* library = Serialization::TypeLibrary::instance();
    // A second call finds the key already there and leaves the library as it is. Without a library
    // nothing is registered, so a later call can still do it.
    if (library == nullptr || library->keyFor(typeid(Asset)).has_value()) {
        return;
    }
    library->registerType<Asset>();
}

// False means a null element or one not called Asset. An Asset without a name is accepted but left
// unread, groups included. Groups are appended, not replaced, so a second parse on the same object
// adds to the first.
bool Asset::parse(const TiXmlElement* element)
{
    if (element == nullptr || !named(*element, "Asset")) {
        return false;
    }
    const char* name = element->Attribute("name");
    if (name == nullptr) {
        return true;
    }
    m_name = internName(name);

    meshGroups.reserve(countChildren(*element, "MeshGroup"));
    motionGraphs.reserve(countChildren(*element, "AnimationGroup"));
    soundGroups.reserve(countChildren(*element, "SoundGroup"));
    terrainGroups.reserve(countChildren(*element, "TerrainGroup"));
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (named(*child, "MeshGroup")) {
            meshGroups.push_back(parseMeshGroup(*child));
        } else if (named(*child, "AnimationGroup")) {
            motionGraphs.push_back(parseAnimationGroup(*child));
        } else if (named(*child, "SoundGroup")) {
            soundGroups.push_back(parseSoundGroup(*child));
        } else if (named(*child, "TerrainGroup")) {
            terrainGroups.push_back(parseTerrainGroup(*child));
        }
    }
    // The animation groups go together: kept only when one of them has a node.
    bool anyNode = false;
    // Two groups, one with a node and one with only skeletons, are both kept.
    for (const MotionGraph& graph : motionGraphs) {
        anyNode = anyNode || !graph.nodes.empty();
    }
    if (!anyNode) {
        motionGraphs.clear();
    }
    return true;
}

} // namespace Components
