#include "Rigs.h"

#include "AssetFiles.h"
#include "IniSections.h"
#include "XmlText.h"

#include "core/RefPtr.h"
#include "platform/animation/Binding.h"
#include "platform/animation/Clip.h"
#include "platform/animation/Container.h"
#include "platform/animation/KitFile.h"
#include "platform/animation/Quaternion.h"
#include "platform/animation/Skeleton.h"
#include "services/serialization/TypeLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace Assetgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A figure's mesh draws its boxes in up to four sections, its bands, each in one colour that the
// figure's asset gives it: the skinned vertices carry positions and normals only, so the colour
// goes with the section, not with texture coordinates.
constexpr int kBands = 4;
// The bands of a person.
constexpr int kSkin = 0;
constexpr int kHair = 1; // the top of the head
constexpr int kClothing = 2;
constexpr int kLegwear = 3; // hose, breeches or skirt
// The bands of an animal and of a bird.
constexpr int kCoat = 0; // the body's hide, fur or plumage
constexpr int kHead = 1;
constexpr int kLimbs = 2; // an animal's legs, a bird's wings
constexpr int kTail = 3;
// The bands of a working building.
constexpr int kHousing = 0;
constexpr int kWheel = 1;
constexpr int kRoof = 2;

// A bone: its parent (an earlier bone, or -1), where it sits on its parent, and the box that
// stands for its limb, about a centre in the bone's space, drawn in the section of one of the
// rig's bands; the box's top face may lie in another band's.
struct Bone {
    const char* name;
    int parent;
    float at[3];
    float centre[3];
    float half[3];
    int band;
    int topBand = -1; // -1: the box's own band
};

struct Rig {
    const char* name;
    std::vector<Bone> bones;
    bool figure; // drawn: a skinned render mesh and an asset
    std::array<const char*, kBands> sections = {}; // each band's section, null where none
};

// A bone swinging about an axis: amplitude in degrees, a phase in turns.
struct Swing {
    int bone;
    int axis; // 0 x, 1 y, 2 z
    float degrees;
    float phase;
    bool once = false; // from 0 to the amplitude over the clip instead of back and forth
};

struct ClipSource {
    const char* file; // below "animations/"
    const Rig* rig;
    float seconds;
    std::vector<Swing> swings;
};

// Keys of every clip: the last one repeats the first for the loops.
constexpr int kKeys = 9;

const Rig kCitizen{"citizen",
                   {{"pelvis", -1, {0, 0.9f, 0}, {0, 0, 0}, {0.15f, 0.1f, 0.1f}, kLegwear},
                    {"spine", 0, {0, 0.1f, 0}, {0, 0.25f, 0}, {0.17f, 0.25f, 0.1f}, kClothing},
                    {"head", 1, {0, 0.55f, 0}, {0, 0.12f, 0}, {0.1f, 0.12f, 0.1f}, kSkin, kHair},
                    {"leg_l", 0, {-0.1f, -0.05f, 0}, {0, -0.4f, 0}, {0.06f, 0.4f, 0.06f}, kLegwear},
                    {"leg_r", 0, {0.1f, -0.05f, 0}, {0, -0.4f, 0}, {0.06f, 0.4f, 0.06f}, kLegwear},
                    {"arm_l", 1, {-0.22f, 0.45f, 0}, {0, -0.3f, 0}, {0.05f, 0.3f, 0.05f}, kClothing},
                    {"arm_r", 1, {0.22f, 0.45f, 0}, {0, -0.3f, 0}, {0.05f, 0.3f, 0.05f}, kClothing}},
                   true,
                   {"skin", "hair", "clothing", "legwear"}};

const Rig kAnimal{"animal",
                  {{"body", -1, {0, 0.5f, 0}, {0, 0, 0}, {0.4f, 0.15f, 0.15f}, kCoat},
                   {"head", 0, {0.45f, 0.1f, 0}, {0.1f, 0.05f, 0}, {0.12f, 0.1f, 0.08f}, kHead},
                   {"leg_f", 0, {0.3f, -0.1f, 0}, {0, -0.2f, 0}, {0.04f, 0.2f, 0.04f}, kLimbs},
                   {"leg_b", 0, {-0.3f, -0.1f, 0}, {0, -0.2f, 0}, {0.04f, 0.2f, 0.04f}, kLimbs},
                   {"tail", 0, {-0.4f, 0.05f, 0}, {-0.1f, 0, 0}, {0.1f, 0.02f, 0.02f}, kTail}},
                  true,
                  {"coat", "head", "legs", "tail"}};

const Rig kGate{"gate",
                {{"frame", -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
                 {"door_l", 0, {-1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
                 {"door_r", 0, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0}},
                false};

// A working building's stand-in: a housing with a chimney and a wheel on its front that turns.
const Rig kBuilding{"building",
                    {{"base", -1, {0, 0, 0}, {0, 1, 0}, {0.6f, 1, 0.6f}, kHousing, kRoof},
                     {"wheel", 0, {0, 1.2f, 0.7f}, {0, 0, 0}, {0.9f, 0.9f, 0.08f}, kWheel}},
                    true,
                    {"housing", "wheel", "roof", nullptr}};
// The smoke of the working building's chimney, on top of its housing.
constexpr float kChimneyTop[3] = {0.3f, 2.2f, 0.0f};

// A bird facing +z: a body, a head before it, two wings that flap about the body's length and a
// tail behind.
const Rig kBird{"bird",
                {{"body", -1, {0, 0.3f, 0}, {0, 0, 0}, {0.08f, 0.07f, 0.16f}, kCoat},
                 {"head", 0, {0, 0.08f, 0.16f}, {0, 0, 0.04f}, {0.05f, 0.05f, 0.06f}, kHead},
                 {"wing_l", 0, {-0.08f, 0.03f, 0}, {-0.2f, 0, 0}, {0.2f, 0.01f, 0.08f}, kLimbs},
                 {"wing_r", 0, {0.08f, 0.03f, 0}, {0.2f, 0, 0}, {0.2f, 0.01f, 0.08f}, kLimbs},
                 {"tail", 0, {0, 0.02f, -0.16f}, {0, 0, -0.06f}, {0.05f, 0.01f, 0.06f}, kTail}},
                true,
                {"coat", "head", "wings", "tail"}};

const Rig* const kRigs[] = {&kCitizen, &kAnimal, &kGate, &kBuilding, &kBird};

// The clips of the animation list.
const ClipSource kClips[] = {
    {"citizen_idle", &kCitizen, 2.0f, {{1, 2, 3, 0}, {5, 0, 4, 0}, {6, 0, 4, 0.5f}}},
    {"citizen_walk", &kCitizen, 1.0f, {{3, 0, 25, 0}, {4, 0, 25, 0.5f}, {5, 0, 20, 0.5f}, {6, 0, 20, 0}}},
    {"citizen_run", &kCitizen, 0.6f, {{3, 0, 40, 0}, {4, 0, 40, 0.5f}, {5, 0, 35, 0.5f}, {6, 0, 35, 0}, {1, 0, 8, 0}}},
    {"animal_idle", &kAnimal, 2.0f, {{1, 2, 10, 0}, {4, 1, 20, 0.25f}}},
    {"animal_walk", &kAnimal, 1.2f, {{2, 2, 25, 0}, {3, 2, 25, 0.5f}, {1, 2, 5, 0}}},
    {"gate_open", &kGate, 2.0f, {{1, 1, 90, 0, true}, {2, 1, -90, 0, true}}},
    {"building_work", &kBuilding, 3.0f, {{1, 2, 360, 0, true}}},
    {"bird_sit", &kBird, 2.0f, {{1, 1, 25, 0}, {4, 0, 10, 0.25f}}},
    {"bird_fly", &kBird, 0.5f, {{2, 2, 50, 0}, {3, 2, -50, 0}, {4, 0, 10, 0.5f}}},
};

// The bone's position in the rig's space in the reference pose (the bones only move).
std::array<float, 3> modelPosition(const Rig& rig, int bone)
{
    std::array<float, 3> at{0, 0, 0};
    for (int b = bone; b >= 0; b = rig.bones[static_cast<std::size_t>(b)].parent) {
        for (int axis = 0; axis < 3; ++axis) {
            at[static_cast<std::size_t>(axis)] += rig.bones[static_cast<std::size_t>(b)].at[axis];
        }
    }
    return at;
}

kit::Matrix4 translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

anim::QsTransform reference(const Bone& bone)
{
    anim::QsTransform pose;
    pose.translation = {bone.at[0], bone.at[1], bone.at[2], 0.0f};
    return pose;
}

Core::RefPtr<anim::Skeleton> skeletonOf(const Rig& rig)
{
    auto skeleton = Core::makeRef<anim::Skeleton>();
    for (const Bone& bone : rig.bones) {
        skeleton->addBone(bone.name, bone.parent, reference(bone));
    }
    return skeleton;
}

// One track per bone, in bone order; each key the reference pose turned by the swings.
Core::RefPtr<anim::Container> clipOf(const ClipSource& source)
{
    const Rig& rig = *source.rig;
    const int tracks = static_cast<int>(rig.bones.size());
    std::vector<anim::QsTransform> keys;
    for (int k = 0; k < kKeys; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(kKeys - 1);
        for (int t = 0; t < tracks; ++t) {
            anim::QsTransform key = reference(rig.bones[static_cast<std::size_t>(t)]);
            for (const Swing& swing : source.swings) {
                if (swing.bone != t) {
                    continue;
                }
                const float degrees =
                    swing.once ? swing.degrees * u : swing.degrees * std::sin(2.0f * kPi * (u + swing.phase));
                anim::Vector4 axis{0, 0, 0, 0};
                (swing.axis == 0 ? axis.x : swing.axis == 1 ? axis.y : axis.z) = 1.0f;
                key.rotation = anim::Quaternion::fromAxisAngle(axis, degrees * kPi / 180.0f);
            }
            keys.push_back(key);
        }
    }
    auto clip = Core::makeRef<anim::Clip>(source.seconds, tracks, 0, kKeys, keys, std::vector<float>{});
    std::vector<std::int32_t> trackToBone;
    for (int t = 0; t < tracks; ++t) {
        trackToBone.push_back(t);
    }
    auto binding = Core::makeRef<anim::Binding>(clip, std::move(trackToBone), std::vector<std::int32_t>{});
    auto file = Core::makeRef<anim::Container>();
    file->addClip(clip);
    file->addBinding(binding);
    return file;
}

// The kit's types in a library of their own, standing in as the process's while files are written.
class KitTypes {
public:
    KitTypes() : m_library(Core::makeRef<Serialization::TypeLibrary>())
    {
        m_previous = Serialization::TypeLibrary::instance();
        if (m_previous != nullptr) {
            m_previous->addReference();
        }
        Serialization::TypeLibrary::replaceInstance(m_library.get());
        anim::KitFile::registerTypes();
    }
    ~KitTypes()
    {
        Serialization::TypeLibrary::replaceInstance(m_previous);
        if (m_previous != nullptr) {
            m_previous->removeReference();
        }
    }
    KitTypes(const KitTypes&) = delete;
    KitTypes& operator=(const KitTypes&) = delete;

private:
    Core::RefPtr<Serialization::TypeLibrary> m_library;
    Serialization::TypeLibrary* m_previous = nullptr;
};

std::vector<char> kitFile(const anim::Container& file)
{
    const Core::ReferencedObject* objects[] = {&file};
    const std::vector<std::uint8_t> bytes = anim::KitFile::write(objects);
    return std::vector<char>(bytes.begin(), bytes.end());
}

std::string animationPath(const char* name) { return std::string("/animations/") + name + ".anim"; }

using Motions = std::vector<std::pair<const char*, std::vector<const char*>>>;

// The Material elements of a figure's sections in its look's colours.
void lookMaterials(XmlText& x, const Rig& rig, std::string_view look);

// An asset drawing the rig's mesh, whose motion graph starts at the named motion and blends
// between it and each other motion.
std::string figureAsset(const std::string& name, const Rig& rig, const std::string& description,
                        const Motions& motions, const char* start, std::string_view look)
{
    XmlText x;
    x.comment(description);
    x.open("Asset", {{"name", name}});
    x.open("MeshGroup", {{"name", name}});
    x.leaf("Mesh", {{"name", std::string("/meshes/") + rig.name + ".mesh"}, {"type", "mesh"}});
    lookMaterials(x, rig, look);
    x.close();
    x.open("AnimationGroup", {{"start", start}});
    x.leaf("Skeleton", {{"name", std::string("/animations/") + rig.name + ".skel"}});
    for (const auto& [motion, clips] : motions) {
        x.open("Node", {{"name", motion}, {"select", "random"}});
        for (const char* clip : clips) {
            x.leaf("Animation", {{"name", animationPath(clip)}, {"weight", "1"}});
        }
        x.close();
    }
    for (const auto& [motion, clips] : motions) {
        if (std::string_view(motion) == start) {
            continue;
        }
        x.leaf("Edge", {{"from", start}, {"to", motion}, {"as", "Blend"}, {"time", "1"}});
        x.leaf("Edge", {{"from", motion}, {"to", start}, {"as", "Blend"}, {"time", "1"}});
    }
    x.close();
    x.close();
    return x.text();
}

const Motions kCitizenMotions = {{"idle", {"citizen_idle"}}, {"walk", {"citizen_walk"}}, {"run", {"citizen_run"}}};
const Motions kAnimalMotions = {{"idle", {"animal_idle"}}, {"walk", {"animal_walk"}}};
// Sitting first: a critter on a roof plays its first motion.
const Motions kBirdMotions = {{"sit", {"bird_sit"}}, {"fly", {"bird_fly"}}};

// The walkers of the towns' streets, by the names the client configuration's citizen lists give.
constexpr const char* kTownsfolk[] = {
    "char_patrician_0", "char_patrician_1",  "char_patrician_wife_0", "char_burgher_0",   "char_burgher_1",
    "char_burgher_wife_0", "char_craftsman_0", "char_poor_man_0",     "char_poor_man_1",  "char_poor_woman_0",
    "char_poor_woman_1", "char_child_boy",    "char_child_girl",       "char_ratcatcher",  "char_priest",
    "char_nightwatchman", "char_alderman",    "char_herald",           "char_physician"};
constexpr const char* kTownAnimals[] = {"animal_rat", "animal_dog", "animal_pig"};

// The animals that sit on buildings and ships, by the names of their "critter_" locators.
struct Critter {
    const char* name;
    const Rig* rig;
};
const Critter kCritters[] = {{"pigeon", &kBird}, {"crow", &kBird}, {"stork", &kBird}, {"rooster", &kBird},
                             {"cat", &kAnimal}};

// The look every working building shares.
constexpr const char* kWorkerLook = "worker";

// What a figure looks like: by the asset (or shared look) it dresses, the colour (0xRRGGBB) of
// each band of its rig. A person's bands are skin, hair, clothing and legwear; an animal's and a
// bird's coat, head, legs or wings, and tail; a working building's housing, wheel and roof.
struct Look {
    const char* name;
    std::array<std::uint32_t, kBands> colours;
};

// Skin and hair of the people.
constexpr std::uint32_t kFair = 0xE8C4A0;
constexpr std::uint32_t kRuddy = 0xD9A67E;
constexpr std::uint32_t kTanned = 0xB98A60;
constexpr std::uint32_t kBrownHair = 0x5A3A20;
constexpr std::uint32_t kBlackHair = 0x201810;
constexpr std::uint32_t kBlondHair = 0xC9A44A;
constexpr std::uint32_t kGreyHair = 0x9A9A9A;
constexpr std::uint32_t kRedHair = 0x8A3A1A;

constexpr Look kLooks[] = {
    // The rich wear dyed cloth, the burghers good wool, the poor undyed homespun.
    {"char_patrician_0", {kFair, kGreyHair, 0x9A1B22, 0x202020}},
    {"char_patrician_1", {kFair, kBrownHair, 0x1F3A8A, 0x2A2A35}},
    {"char_patrician_wife_0", {kFair, kBlondHair, 0x6A2A7A, 0x6A2A7A}},
    {"char_burgher_0", {kRuddy, kBrownHair, 0x2F6A3A, 0x5A4030}},
    {"char_burgher_1", {kRuddy, kBlackHair, 0x8A4A22, 0x505050}},
    {"char_burgher_wife_0", {kFair, kBrownHair, 0x3A5A9A, 0x3A5A9A}},
    {"char_craftsman_0", {kTanned, kBrownHair, 0x7A5A3A, 0x4A4038}},
    {"char_poor_man_0", {kTanned, kBrownHair, 0x7A7060, 0x5A5040}},
    {"char_poor_man_1", {kTanned, kBlackHair, 0x6A6458, 0x4A4438}},
    {"char_poor_woman_0", {kRuddy, kBrownHair, 0x8A7E68, 0x8A7E68}},
    {"char_poor_woman_1", {kRuddy, kRedHair, 0x6E6A5A, 0x6E6A5A}},
    {"char_child_boy", {kFair, kBlondHair, 0xC0502A, 0x4A5A7A}},
    {"char_child_girl", {kFair, kRedHair, 0xD0A830, 0xD0A830}},
    {"char_ratcatcher", {kTanned, kBlackHair, 0x4A3A28, 0x3A3024}},
    {"char_priest", {kFair, kGreyHair, 0x181818, 0x181818}},
    {"char_nightwatchman", {kRuddy, kBrownHair, 0x1A2440, 0x2A2A2A}},
    {"char_alderman", {kFair, kGreyHair, 0x5A1A4A, 0x202020}},
    {"char_herald", {kFair, kBlondHair, 0xD8B020, 0xA02020}},
    {"char_physician", {kFair, kBlackHair, 0x4A1E1E, 0x2A2020}},
    // The soldier: mail over red hose, a steel helmet where the others show their hair.
    {"char_soldier", {kRuddy, 0xA0A4A8, 0x8A8C90, 0x6A1A1A}},
    {"citizen", {kRuddy, kBrownHair, 0x6A7A5A, 0x4A4438}},
    {"animal", {0x7A5A3A, 0x6A4A30, 0x5A4028, 0x7A5A3A}},
    {"animal_dog", {0x8A6A40, 0x7A5A38, 0x6A4A30, 0x8A6A40}},
    {"animal_pig", {0xE0A0A0, 0xD89898, 0xD09090, 0xE0A0A0}},
    {"animal_rat", {0x5A5550, 0x4A4540, 0x4A4540, 0xC09090}},
    {"cat", {0xC07830, 0xC07830, 0xE0D0C0, 0xC07830}},
    {"pigeon", {0x8A8E98, 0x5A6A70, 0x9A9EA8, 0x4A4E58}},
    {"crow", {0x1A1A1E, 0x1A1A1E, 0x1A1A1E, 0x1A1A1E}},
    {"stork", {0xF0F0EC, 0xF0F0EC, 0x202020, 0xF0F0EC}},
    {"rooster", {0xA04A20, 0xC02020, 0x7A3A18, 0x1E3A2A}},
    {"seagull", {0xF2F2F2, 0xF2F2F2, 0xA0A8B0, 0xF2F2F2}},
    {kWorkerLook, {0x9A7A50, 0x5A4028, 0x6A3A2A, 0x6A3A2A}},
};

const Look& lookOf(std::string_view name)
{
    for (const Look& look : kLooks) {
        if (name == look.name) {
            return look;
        }
    }
    throw std::invalid_argument("figure " + std::string(name) + " has no look");
}

// The one-colour material every figure's sections draw with; each section gives it its colour.
constexpr const char* kFigureMaterial = "figure";

// The colour as the one-colour effect takes it: "r g b 1", each of 0 … 1.
std::string colourValue(std::uint32_t rgb)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f 1", static_cast<double>((rgb >> 16) & 0xFFu) / 255.0,
                  static_cast<double>((rgb >> 8) & 0xFFu) / 255.0, static_cast<double>(rgb & 0xFFu) / 255.0);
    return text;
}

void lookMaterials(XmlText& x, const Rig& rig, std::string_view look)
{
    const Look& dressed = lookOf(look);
    for (int band = 0; band < kBands; ++band) {
        const char* section = rig.sections[static_cast<std::size_t>(band)];
        if (section == nullptr) {
            continue;
        }
        x.open("Material", {{"section", section},
                            {"shader", std::string("/materials/") + kFigureMaterial + ".mat"},
                            {"buckets", "0"}});
        const std::uint32_t colour = dressed.colours[static_cast<std::size_t>(band)];
        x.leaf("Vector", {{"name", "g_colour"}, {"value", colourValue(colour)}});
        x.close();
    }
}

} // namespace

std::vector<MeshSource> rigMeshes()
{
    std::vector<MeshSource> meshes;
    for (const Rig* rig : kRigs) {
        if (!rig->figure) {
            continue;
        }
        MeshSource mesh;
        mesh.name = rig->name;
        MeshNode figure;
        figure.name = "figure";
        figure.skinned = true;
        // Each band's geometry: the faces of the boxes in its colour.
        std::array<MeshGeometry, kBands> bands;
        for (int band = 0; band < kBands; ++band) {
            const char* section = rig->sections[static_cast<std::size_t>(band)];
            bands[static_cast<std::size_t>(band)].section = section != nullptr ? section : "";
        }
        for (std::size_t b = 0; b < rig->bones.size(); ++b) {
            const Bone& bone = rig->bones[b];
            MeshNode node;
            node.name = bone.name;
            // The bone nodes follow the figure node, which is the mesh's root.
            node.parent = bone.parent >= 0 ? bone.parent + 1 : 0;
            node.local = translation(bone.at[0], bone.at[1], bone.at[2]);
            mesh.nodes.push_back(std::move(node));

            const std::array<float, 3> at = modelPosition(*rig, static_cast<int>(b));
            const float centre[3] = {at[0] + bone.centre[0], at[1] + bone.centre[1], at[2] + bone.centre[2]};
            const MeshGeometry limb = box("", centre, bone.half);
            // The box's faces one after the other: four corners and two triangles each.
            for (std::size_t face = 0; face * 4 < limb.vertices.size(); ++face) {
                const bool top = limb.vertices[face * 4].normal[1] > 0.5f && bone.topBand >= 0;
                const int band = top ? bone.topBand : bone.band;
                if (band < 0 || band >= kBands || rig->sections[static_cast<std::size_t>(band)] == nullptr) {
                    throw std::invalid_argument(std::string("rig ") + rig->name + ": bone " + bone.name +
                                                " draws in a band without a section");
                }
                MeshGeometry& into = bands[static_cast<std::size_t>(band)];
                const auto first = static_cast<std::uint16_t>(into.vertices.size());
                into.vertices.insert(into.vertices.end(), limb.vertices.begin() + static_cast<std::ptrdiff_t>(face * 4),
                                     limb.vertices.begin() + static_cast<std::ptrdiff_t>(face * 4 + 4));
                into.bones.insert(into.bones.end(), 4, static_cast<std::uint8_t>(b));
                for (std::size_t i = face * 6; i < face * 6 + 6; ++i) {
                    into.indices.push_back(static_cast<std::uint16_t>(first + limb.indices[i] - face * 4));
                }
            }
            mesh.skinBones.emplace_back(bone.name);
            mesh.inverseBindMatrices.push_back(translation(-at[0], -at[1], -at[2]));
        }
        for (MeshGeometry& band : bands) {
            if (!band.vertices.empty()) {
                figure.geometries.push_back(std::move(band));
            }
        }
        mesh.nodes.insert(mesh.nodes.begin(), std::move(figure));
        if (rig == &kBuilding) {
            for (const char* name : {"fx_ps_smoke01", "fx_pe_smoke01"}) {
                MeshNode smoke;
                smoke.name = name;
                smoke.parent = 0;
                smoke.local = translation(kChimneyTop[0], kChimneyTop[1], kChimneyTop[2]);
                mesh.nodes.push_back(std::move(smoke));
            }
        }
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

std::vector<std::pair<std::string, std::vector<char>>> rigAnimationFiles()
{
    const KitTypes types;
    std::vector<std::pair<std::string, std::vector<char>>> files;
    for (const Rig* rig : kRigs) {
        auto file = Core::makeRef<anim::Container>();
        file->addSkeleton(skeletonOf(*rig));
        files.emplace_back(std::string("animations/") + rig->name + ".skel", kitFile(*file));
    }
    for (const ClipSource& clip : kClips) {
        files.emplace_back(std::string("animations/") + clip.file + ".anim", kitFile(*clipOf(clip)));
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> rigAssetSources()
{
    std::vector<std::pair<std::string, std::string>> files = {
        {"assets/citizen.xml", figureAsset(kCitizen.name, kCitizen,
                                           "A townsman: seven boxes on a skeleton that idles, walks and runs.",
                                           kCitizenMotions, "idle", kCitizen.name)},
        {"assets/animal.xml", figureAsset(kAnimal.name, kAnimal,
                                          "A four-legged animal: five boxes on a skeleton that idles and walks.",
                                          kAnimalMotions, "idle", kAnimal.name)},
        // The flock's gull flies; the gull sitting on a roof is asked for its first motion.
        {"assets/seagull.xml", figureAsset("seagull", kBird, "A seagull: a bird that flies, and sits on roofs.",
                                           kBirdMotions, "fly", "seagull")},
    };
    for (const char* name : kTownsfolk) {
        files.emplace_back(std::string("assets/") + name + ".xml",
                           figureAsset(name, kCitizen, std::string("A walker of the streets (") + name + ").",
                                       kCitizenMotions, "idle", name));
    }
    for (const char* name : kTownAnimals) {
        files.emplace_back(std::string("assets/") + name + ".xml",
                           figureAsset(name, kAnimal, std::string("An animal of the streets (") + name + ").",
                                       kAnimalMotions, "idle", name));
    }
    for (const Critter& critter : kCritters) {
        files.emplace_back(std::string("assets/") + critter.name + ".xml",
                           figureAsset(critter.name, *critter.rig,
                                       std::string("A critter on a building or ship (") + critter.name + ").",
                                       critter.rig == &kBird ? kBirdMotions : kAnimalMotions,
                                       critter.rig == &kBird ? "sit" : "idle", critter.name));
    }
    return files;
}

std::vector<std::pair<std::string, std::string>> workerAssetSources(const std::filesystem::path& sources,
                                                                    std::string& error)
{
    bool read = false;
    const IniSections sections = readIniSections(sources / "ini" / "animation.ini", read);
    if (!read) {
        error = "cannot read " + (sources / "ini" / "animation.ini").string();
        return {};
    }
    // Each asset's animations in the order the sets, by section name, first name them.
    std::vector<std::pair<std::string, std::vector<std::string>>> assets;
    for (const auto& [section, keys] : sections) {
        for (const auto& [key, value] : keys) {
            std::vector<std::string> fields;
            std::stringstream in(value);
            for (std::string field; std::getline(in, field, ',');) {
                fields.push_back(trimmed(field));
            }
            if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) {
                continue;
            }
            auto asset = std::find_if(assets.begin(), assets.end(),
                                      [&](const auto& entry) { return entry.first == fields[1]; });
            if (asset == assets.end()) {
                assets.emplace_back(fields[1], std::vector<std::string>{});
                asset = std::prev(assets.end());
            }
            if (std::find(asset->second.begin(), asset->second.end(), fields[2]) == asset->second.end()) {
                asset->second.push_back(fields[2]);
            }
        }
    }
    std::sort(assets.begin(), assets.end());
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, animations] : assets) {
        // The townsfolk walk the streets as themselves.
        if (std::find(std::begin(kTownsfolk), std::end(kTownsfolk), name) != std::end(kTownsfolk)) {
            continue;
        }
        Motions motions;
        for (const std::string& animation : animations) {
            motions.emplace_back(animation.c_str(), std::vector<const char*>{"building_work"});
        }
        files.emplace_back("assets/" + name + ".xml",
                           figureAsset(name, kBuilding,
                                       "A building at work (" + name +
                                           "): its wheel turns and its chimney smokes whatever it is asked to do.",
                                       motions, motions.front().first, kWorkerLook));
    }
    return files;
}

void figureMaterials(XmlText& x, std::string_view rig, std::string_view look)
{
    for (const Rig* each : kRigs) {
        if (rig == each->name && each->figure) {
            lookMaterials(x, *each, look);
            return;
        }
    }
    throw std::invalid_argument("no figure rig " + std::string(rig));
}

std::vector<std::pair<std::string, std::string>> rigMaterialSources()
{
    // A section whose asset gives it no colour draws in a plain grey.
    const MaterialSource material =
        culledColourMaterial(kFigureMaterial,
                             "The figures' sections: opaque, each in the colour its asset gives it (g_colour), plain "
                             "grey where none is given.",
                             "0.6 0.6 0.6 1");
    return {{"materials/" + material.name + ".matsource", materialSourceText(material)}};
}

} // namespace Assetgen
