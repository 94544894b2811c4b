// Every section an asset definition draws resolves to a material that shows a look of its own:
// its material source, the effect that source names and every picture the effect samples are
// files the data folder or the build's binaries hold, and none of them is the fallback picture
// the device shows for what it cannot find.
#include "core/XmlText.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The value is compared as written in a material source, leading slash included, so the match is
// exact and case-sensitive.
constexpr std::string_view kFallbackPicture = "/invalid2d.dds";

// The files a material is looked up in, by their paths below the data folder: the sources, read
// as text, and the pictures the build writes beside its binaries.
class DataFiles {
public:
    virtual ~DataFiles() = default;
    // No value means the file could not be opened. An empty file gives an empty string instead, so
    // callers test the optional and not the text.
    virtual std::optional<std::string> sourceText(const std::string& path) const = 0;
    virtual bool holds(const std::string& path) const = 0; // in the sources or the build's binaries
};

// Text is read from the source folder alone, while a file counts as held when either folder has
// it. A picture the build writes is therefore found by holds but has no source text.
class DiskFiles : public DataFiles {
public:
    DiskFiles(fs::path sources, fs::path built) : m_sources(std::move(sources)), m_built(std::move(built)) {}

    std::optional<std::string> sourceText(const std::string& path) const override
    {
        // Binary mode keeps the bytes as they are on disk, without line-end translation on
        // Windows.
        std::ifstream in(m_sources / path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool holds(const std::string& path) const override
    {
        // A directory of that name does not count, and a path that does not exist simply gives
        // false.
        return fs::is_regular_file(m_sources / path) || fs::is_regular_file(m_built / path);
    }

private:
    fs::path m_sources;
    fs::path m_built;
};

// Keeps the same split as the disk version in memory: an entry of sources can be read and is held,
// an entry of built is only held. Keys have no leading slash, as the lookups strip it first.
class FakeFiles : public DataFiles {
public:
    std::map<std::string, std::string> sources;
    std::set<std::string> built;

    std::optional<std::string> sourceText(const std::string& path) const override
    {
        const auto found = sources.find(path);
        // The found text is wrapped explicitly because a string and nullopt have no common type
        // for the conditional.
        return found != sources.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
    bool holds(const std::string& path) const override { return sources.contains(path) || built.contains(path); }
};

// The samplers an effect source declares.
std::vector<std::string> samplersOf(const std::string& effect)
{
    // Compiled once and shared by the calls. The name must be followed by ';', ':' or '=', so
    // "sampler g_detail : register(s1);" gives g_detail, while a function parameter followed by a
    // comma or a parenthesis is passed over. The word sampler_state does not match, because white
    // space has to follow the sampler type.
    static const std::regex kSampler(R"(\bsampler(?:2D|3D|CUBE)?\s+(\w+)\s*[;:=])");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(effect.begin(), effect.end(), kSampler); it != std::sregex_iterator(); ++it) {
        // Group 1 is copied out as a string, so the result stays valid after the effect text is
        // gone; fallbackOf passes a temporary text and relies on this.
        names.push_back((*it)[1].str());
    }
    return names;
}

// Why the picture of a texture parameter shows the fallback; empty when it is a file of its own.
std::string pictureFault(const DataFiles& files, std::string_view parameter, std::string_view picture)
{
    // Tested before the lookup: if a data folder held the fallback file itself, the lookup alone
    // would accept it as a picture of its own.
    if (picture == kFallbackPicture) {
        return std::string(parameter) + " names the fallback picture";
    }
    // The slash is required and then cut, since paths are held relative to the data folder:
    // "/textures/weave.dds" is looked up as "textures/weave.dds". An empty picture fails the first
    // test, so substr(1) is never reached with an empty view, where it would throw.
    if (!picture.starts_with('/') || !files.holds(std::string(picture.substr(1)))) {
        return std::string(parameter) + "'s picture " + std::string(picture) + " is in neither data folder";
    }
    return {};
}

// Why a section drawn with the material of the path ("/materials/<name>.mat") shows the fallback
// picture, or no picture where its effect samples one; empty when it shows a look of its own.
std::string fallbackOf(const DataFiles& files, std::string_view materialPath)
{
    constexpr std::string_view kFolder = "/materials/";
    constexpr std::string_view kExtension = ".mat";
    // The size test refuses a path with no name between folder and extension: "/materials/.mat"
    // has 15 characters, exactly 11 + 4. It also keeps the length computed for substr below above
    // zero.
    if (!materialPath.starts_with(kFolder) || !materialPath.ends_with(kExtension) ||
        materialPath.size() <= kFolder.size() + kExtension.size()) {
        return std::string(materialPath) + " is no material path";
    }
    // For "/materials/paint.mat", 20 characters long, this takes 20 - 11 - 4 = 5 characters from
    // position 11, "paint", and gives "materials/paint.matsource".
    const std::string sourcePath =
        "materials/" +
        std::string(materialPath.substr(kFolder.size(), materialPath.size() - kFolder.size() - kExtension.size())) +
        ".matsource";
    const std::optional<std::string> source = files.sourceText(sourcePath);
    if (!source) {
        return "no material source " + sourcePath;
    }
    // The document owns its elements. The group, entry, shader and texture pointers below all
    // point into it, so it has to live until the function returns.
    TiXmlDocument document;
    const TiXmlElement* group = nullptr;
    // A text that does not parse leaves group null and ends in the same answer as a wrong root
    // element.
    if (Core::parseXmlText(document, *source)) {
        group = document.RootElement();
    }
    // A group without a Material is refused here because the loop below would not run for it, and
    // the material would pass with nothing checked.
    if (group == nullptr || group->ValueStr() != "MaterialGroup" || group->FirstChildElement("Material") == nullptr) {
        return sourcePath + " is no material group";
    }
    // Each entry has to pass, not only the first or the default one; the first fault found ends
    // the search.
    for (const TiXmlElement* entry = group->FirstChildElement("Material"); entry != nullptr;
         entry = entry->NextSiblingElement("Material")) {
        const char* entryName = entry->Attribute("name");
        const std::string where = sourcePath + " (" + (entryName != nullptr ? entryName : "") + "): ";
        const TiXmlElement* shader = entry->FirstChildElement("Shader");
        std::vector<std::string> effects;
        // Vertex comes first, so an entry without a Shader element is reported as naming no Vertex
        // shader.
        for (const char* stage : {"Vertex", "Pixel"}) {
            // A missing Shader, stage or name attribute falls through these steps as null and ends
            // as an empty path, which the test below refuses.
            const TiXmlElement* element = shader != nullptr ? shader->FirstChildElement(stage) : nullptr;
            const char* name = element != nullptr ? element->Attribute("name") : nullptr;
            const std::string_view path = name != nullptr ? name : "";
            // Five characters are the slash and a four-character extension such as ".vsh". With
            // fewer, the unsigned size() - 5 would wrap round to a huge length.
            if (!path.starts_with('/') || path.size() < 5) {
                return where + "names no " + stage + " shader";
            }
            // Both stages lead back to one effect source: "/textured.vsh" has 13 characters, so 8
            // are taken from position 1, giving "textured.fx". The last four characters are cut
            // without looking at what they are.
            const std::string effect = std::string(path.substr(1, path.size() - 5)) + ".fx";
            if (!files.sourceText(effect)) {
                return where + "no effect " + effect;
            }
            effects.push_back(effect);
        }
        // Picture paths by parameter name, for this entry alone. If a name occurs twice, the later
        // Texture wins.
        std::map<std::string, std::string> pictures;
        if (const TiXmlElement* parameters = entry->FirstChildElement("Parameters")) {
            for (const TiXmlElement* texture = parameters->FirstChildElement("Texture"); texture != nullptr;
                 texture = texture->NextSiblingElement("Texture")) {
                const char* name = texture->Attribute("name");
                const char* value = texture->Attribute("value");
                // A missing value is stored as an empty picture, which pictureFault refuses if the
                // effect samples it. A missing name is stored under the empty key, which no
                // sampler can match as sampler names have at least one character.
                pictures[name != nullptr ? name : ""] = value != nullptr ? value : "";
            }
        }
        // If both stages name the same effect, it is simply checked twice with the same outcome.
        for (const std::string& effect : effects) {
            // The optional can be dereferenced without a test because the stage loop has already
            // returned for any effect without source text.
            for (const std::string& sampler : samplersOf(*files.sourceText(effect))) {
                const auto picture = pictures.find(sampler);
                if (picture == pictures.end()) {
                    return where + effect + " samples " + sampler + ", which the entry gives no picture";
                }
                // Only pictures a sampler asks for get here, so an unused Texture parameter may
                // name anything, the fallback picture included.
                if (std::string fault = pictureFault(files, sampler, picture->second); !fault.empty()) {
                    return where + fault;
                }
            }
        }
    }
    return {};
}

// A material source of one entry with the shader pair of the effect and the texture parameters.
std::string materialText(const std::string& effect, const std::map<std::string, std::string>& textures = {})
{
    // Names and values go into the XML unescaped, so they must not contain quotes, '&' or '<'. The
    // effect is given without extension: "colour" becomes "/colour.vsh" and "/colour.psh", which
    // fallbackOf turns back into "colour.fx".
    std::string text = "<MaterialGroup default=\"m\"><Material name=\"m\"><Shader><Vertex name=\"/" + effect +
                       ".vsh\"/><Pixel name=\"/" + effect + ".psh\"/></Shader><Parameters>";
    for (const auto& [name, value] : textures) {
        text += "<Texture name=\"" + name + "\" value=\"" + value + "\"/>";
    }
    return text + "</Parameters></Material></MaterialGroup>";
}

// Builds a small in-memory data folder whose materials each have one property under test, then
// runs fallbackOf over a table of paths and expected faults.
TEST(AssetMaterials, AMaterialShowsTheFallbackWhereAPartIsMissingOrIsTheFallbackPicture)
{
    FakeFiles files;
    // This effect declares no sampler, so materials drawn with it need no pictures at all.
    files.sources["colour.fx"] = "float4 g_colour;\nfloat4 std_PS() : COLOR0 { return g_colour; }\n";
    files.sources["textured.fx"] = "float4x4 g_World;\nsampler2D g_diffuseMap;\n";
    // The second declaration has no dimension and ends in a register, which covers the plain
    // sampler type and the ':' of the pattern.
    files.sources["twice.fx"] = "sampler2D g_diffuseMap;\nsampler g_detail : register(s1);\n";
    files.sources["materials/paint.matsource"] = materialText("colour");
    files.sources["materials/weave.matsource"] = materialText("textured", {{"g_diffuseMap", "/textures/weave.dds"}});
    // Held only as a build output, while the picture of the next material is held only as a
    // source; together they cover both halves of holds.
    files.built.insert("textures/weave.dds");
    files.sources["textures/bundled.dds"] = "DDS ";
    files.sources["materials/bundled.matsource"] =
        materialText("textured", {{"g_diffuseMap", "/textures/bundled.dds"}});
    // A picture the effect does not sample is never shown.
    files.sources["materials/spare.matsource"] = materialText("colour", {{"g_diffuseMap", "/invalid2d.dds"}});
    // The fallback picture is not among the fake files either. The expected text is still the one
    // about the fallback, which pins the order of the tests in pictureFault.
    files.sources["materials/checker.matsource"] = materialText("textured", {{"g_diffuseMap", "/invalid2d.dds"}});
    files.sources["materials/lost.matsource"] = materialText("textured", {{"g_diffuseMap", "/textures/lost.dds"}});
    files.sources["materials/bare.matsource"] = materialText("textured");
    // Gives a picture to the first of the two samplers only, so the check has to go on past a
    // sampler that is in order.
    files.sources["materials/half.matsource"] = materialText("twice", {{"g_diffuseMap", "/textures/weave.dds"}});
    files.sources["materials/noeffect.matsource"] = materialText("gone");
    files.sources["materials/noshader.matsource"] =
        "<MaterialGroup default=\"m\"><Material name=\"m\"><Parameters/></Material></MaterialGroup>";
    // The elements are never closed, so this stands for a source that cannot be parsed.
    files.sources["materials/broken.matsource"] = "<MaterialGroup><Material name=\"m\">";
    // The second entry of a group is checked as the first.
    files.sources["materials/second.matsource"] = "<MaterialGroup default=\"m\"><Material name=\"m\"><Shader>"
                                                  "<Vertex name=\"/colour.vsh\"/><Pixel name=\"/colour.psh\"/>"
                                                  "</Shader></Material><Material name=\"minimap\"><Shader>"
                                                  "<Vertex name=\"/textured.vsh\"/><Pixel name=\"/textured.psh\"/>"
                                                  "</Shader></Material></MaterialGroup>";

    struct Case {
        const char* material;
        const char* fault; // empty: the material shows its own look
    };
    // A fault is given as a part of the message. For the second.mat case that part includes the
    // entry's name, showing that the fault was found in "minimap" and not in the first entry,
    // which samples nothing.
    const Case cases[] = {
        {"/materials/paint.mat", ""},
        {"/materials/weave.mat", ""},
        {"/materials/bundled.mat", ""},
        {"/materials/spare.mat", ""},
        {"/materials/checker.mat", "g_diffuseMap names the fallback picture"},
        {"/materials/lost.mat", "g_diffuseMap's picture /textures/lost.dds is in neither data folder"},
        {"/materials/bare.mat", "textured.fx samples g_diffuseMap, which the entry gives no picture"},
        {"/materials/half.mat", "twice.fx samples g_detail, which the entry gives no picture"},
        {"/materials/noeffect.mat", "no effect gone.fx"},
        {"/materials/noshader.mat", "names no Vertex shader"},
        {"/materials/broken.mat", "materials/broken.matsource is no material group"},
        {"/materials/second.mat", "(minimap): textured.fx samples g_diffuseMap"},
        {"/materials/missing.mat", "no material source materials/missing.matsource"},
        {"/materials/.mat", "is no material path"},
        {"/textures/weave.dds", "is no material path"},
        {"", "is no material path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        const std::string fault = fallbackOf(files, c.material);
        // The empty case needs its own exact comparison: searching any string for an empty one
        // succeeds at position 0, so the find below would accept every fault.
        if (std::string_view(c.fault).empty()) {
            EXPECT_EQ(fault, "");
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        }
    }
}

// The bundled asset definitions against the bundled material sources and the binaries the build
// writes: every section's material, and every picture a section gives its material itself.
TEST(AssetMaterials, NoBundledAssetDrawsASectionWithTheFallbackPicture)
{
    // Both folder macros come from the build configuration. Shipped sources and build outputs are
    // kept apart here just as DiskFiles expects them.
    const fs::path sources = fs::path(MERCHANT_SOURCE_DIR) / "data";
    const DiskFiles files(sources, fs::path(MERCHANT_BINARY_DIR) / "data");
    std::size_t assets = 0;
    std::size_t sections = 0;
    // Only files directly in the folder are visited, in no fixed order; the traces below tell
    // which asset and section a failure belongs to.
    for (const auto& file : fs::directory_iterator(sources / "assets")) {
        if (file.path().extension() != ".xml") {
            continue;
        }
        SCOPED_TRACE(file.path().filename().string());
        ++assets;
        const std::optional<std::string> text = files.sourceText("assets/" + file.path().filename().string());
        // A fatal assertion, since the text is dereferenced next; it ends the whole test, not just
        // this asset.
        ASSERT_TRUE(text);
        TiXmlDocument document;
        ASSERT_TRUE(Core::parseXmlText(document, *text));
        ASSERT_NE(document.RootElement(), nullptr);
        for (const TiXmlElement* group = document.RootElement()->FirstChildElement("MeshGroup"); group != nullptr;
             group = group->NextSiblingElement("MeshGroup")) {
            for (const TiXmlElement* material = group->FirstChildElement("Material"); material != nullptr;
                 material = material->NextSiblingElement("Material")) {
                const char* section = material->Attribute("section");
                const char* shader = material->Attribute("shader");
                SCOPED_TRACE(section != nullptr ? section : "");
                ++sections;
                // The checks on sections do not stop the test, so one run lists every faulty
                // section. A missing shader attribute is passed as an empty path and reported as
                // no material path.
                EXPECT_EQ(fallbackOf(files, shader != nullptr ? shader : ""), "");
                // Pictures given by the section are checked whether or not the effect samples
                // them. They also do not make up for a picture missing from the material source,
                // because fallbackOf does not see them.
                for (const TiXmlElement* texture = material->FirstChildElement("Texture"); texture != nullptr;
                     texture = texture->NextSiblingElement("Texture")) {
                    const char* name = texture->Attribute("name");
                    const char* value = texture->Attribute("value");
                    EXPECT_EQ(pictureFault(files, name != nullptr ? name : "", value != nullptr ? value : ""), "");
                }
            }
        }
    }
    // Guards against passing on nothing: with an empty assets folder the loops would not run and
    // no check could fail.
    EXPECT_GT(assets, 100u) << "the generated assets are bundled";
    // Likewise for the inner loops: if the MeshGroup or Material elements were not found, the
    // count would stay 0 and this would fail.
    EXPECT_GT(sections, assets) << "most assets draw a section or more";
}

} // namespace
