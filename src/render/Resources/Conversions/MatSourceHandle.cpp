/*
 * Converts a material source in XML into the bytes of a binary material file. The constructor
 * requests the source, and generate() passes its text to convert(). That builds a MaterialData
 * with one StateSet for each usable Material element, filled by addParameters and the helpers
 * above it, and saves it to an archive. Shaders, states and textures are looked up through the
 * device by the hash of their path, and one that cannot be created is usually left out without
 * failing the whole file.
 */
#include "render/Resources/Conversions/MatSourceHandle.h"

#include "core/Hash.h"
#include "core/Vfs/ArrayBuffer.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/Camera.h"
#include "render/Device.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/PipelineState.h"
#include "render/PixelShader.h"
#include "render/RefParameter.h"
#include "render/Resources/Conversions/SourceFile.h"
#include "core/XmlText.h"
#include "render/Texture.h"
#include "render/TextureParameter.h"
#include "render/VectorParameter.h"
#include "render/VertexInstanceShaderParameter.h"
#include "render/VertexShader.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>

namespace Render {

namespace {

// The file-tree key of a path attribute; a missing one counts as the empty path.
std::uint32_t keyOf(const TiXmlElement& element, const char* attribute)
{
    const char* path = element.Attribute(attribute);
    return Core::hashString(0, path != nullptr ? path : "");
}

// The fallback stands in only for a missing attribute; one that is present but empty is returned
// as it is. The text belongs to the XML document or to the caller, so it must be used while they
// live.
const char* attributeOr(const TiXmlElement& element, const char* attribute, const char* fallback)
{
    const char* value = element.Attribute(attribute);
    return value != nullptr ? value : fallback;
}

// Handles the children in document order and ignores unknown element names. A shader the device
// cannot create adds no parameter, and the rest of the material is still built.
void addShaders(Device& device, StateSet& set, const TiXmlElement& shader)
{
    for (const TiXmlElement* child = shader.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string& kind = child->ValueStr();
        if (kind == "Vertex") {
            if (const auto value = device.create<VertexShader>(keyOf(*child, "name"))) {
                set.add(Core::makeRef<VertexShaderParameter>("!VertexShader!", value.get(), &device).get());
            }
        } else if (kind == "VertexInstanced") {
            if (const auto value = device.create<VertexShader>(keyOf(*child, "name"))) {
                // Unlike the plain vertex shader, this one also takes the "channels" text, which
                // is empty when the attribute is missing.
                set.add(Core::makeRef<VertexInstanceShaderParameter>(&device, value.get(),
                                                                     attributeOr(*child, "channels", ""))
                            .get());
            }
        } else if (kind == "Pixel") {
            if (const auto value = device.create<PixelShader>(keyOf(*child, "name"))) {
                set.add(Core::makeRef<PixelShaderParameter>("!PixelShader!", value.get(), &device).get());
            }
        }
    }
}

// Parameter::ValueType selects the kind of state to create, so one body serves raster, blend and
// depth-stencil states. A state that cannot be created is left out.
template <class Parameter>
void addPipelineState(Device& device, StateSet& set, const TiXmlElement& element, const char* name)
{
    if (const auto value = device.create<typename Parameter::ValueType>(keyOf(element, "name"))) {
        set.add(Core::makeRef<Parameter>(name, value.get(), &device).get());
    }
}

void addPipeline(Device& device, StateSet& set, const TiXmlElement& pipeline)
{
    for (const TiXmlElement* child = pipeline.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string& kind = child->ValueStr();
        if (kind == "Raster") {
            addPipelineState<RasterStateParameter>(device, set, *child, "!RasterState!");
        } else if (kind == "Blend") {
            addPipelineState<BlendStateParameter>(device, set, *child, "!BlendState!");
        } else if (kind == "DepthStencil") {
            addPipelineState<DepthStencilStateParameter>(device, set, *child, "!DepthStencilState!");
        }
    }
}

// Four numbers as "%f %f %f %f" reads them; the ones missing stay 0.
Vector4 vectorOf(const char* text)
{
    Vector4 value;
    // The count of numbers read is dropped on purpose. "1 0.5" gives 1, 0.5, 0, 0, while "1,2"
    // stops at the comma and gives 1, 0, 0, 0.
    static_cast<void>(std::sscanf(text, "%f %f %f %f", &value.x, &value.y, &value.z, &value.w));
    return value;
}

void addShaderParameters(Device& device, StateSet& set, const TiXmlElement& parameters)
{
    for (const TiXmlElement* child = parameters.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string& kind = child->ValueStr();
        if (kind == "Vector") {
            set.add(Core::makeRef<VectorParameter>(attributeOr(*child, "name", "default"),
                                                   vectorOf(attributeOr(*child, "value", "0 0 0 0")))
                        .get());
        } else if (kind == "Texture") {
            const auto texture = device.create<Texture>(keyOf(*child, "value"));
            // Without its texture the whole parameter is skipped, and the sampler is not even
            // looked up.
            if (!texture) {
                continue;
            }
            // A sampler that cannot be created does not drop the parameter; null is passed on in
            // its place.
            const auto sampler = device.create<TextureParameter::SamplerState>(keyOf(*child, "sampler"));
            set.add(Core::makeRef<TextureParameter>(attributeOr(*child, "name", ""), &device, texture.get(),
                                                    sampler.get())
                        .get());
        }
    }
}

} // namespace

// Requests the source right away, so that its load is under way before generate() asks for the
// bytes.
MatSourceHandle::MatSourceHandle(Device* device, std::uint32_t sourcePathHash)
    : m_device(device)
    , m_source(requestSourceFile(sourcePathHash))
{
}

MatSourceHandle::~MatSourceHandle() = default;

Core::RefPtr<Core::Buffer> MatSourceHandle::generate()
{
    if (!isUsable()) {
        return {};
    }
    const Core::RefPtr<Core::Buffer> bytes = loadedSourceBytes(m_source.get());
    // Returns before the device and source are let go, so the handle still holds both.
    if (!bytes) {
        return {};
    }
    std::optional<std::vector<std::uint8_t>> converted = convert(*m_device, textOf(*bytes));
    // The converted bytes stand on their own, so the device and the source are let go whether or
    // not the conversion worked.
    m_device.reset();
    m_source.reset();
    if (!converted) {
        return {};
    }
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(*converted)));
}

// Gives nothing only for text that does not parse or a root other than MaterialGroup. A group
// without materials still gives a valid result, with no sets in it.
std::optional<std::vector<std::uint8_t>> MatSourceHandle::convert(Device& device, std::string_view text)
{
    TiXmlDocument document;
    if (!Core::parseXmlText(document, text)) {
        return std::nullopt;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "MaterialGroup") {
        return std::nullopt;
    }

    const auto material = Core::makeRef<MaterialData>();
    for (const TiXmlElement* entry = root->FirstChildElement("Material"); entry != nullptr;
         entry = entry->NextSiblingElement("Material")) {
        const char* name = entry->Attribute("name");
        // Sets are added by name, so an entry without one is skipped and the others are kept.
        if (name == nullptr) {
            continue;
        }
        const Core::RefPtr<StateSet> set = device.create<StateSet>();
        if (!set) {
            continue;
        }
        for (const TiXmlElement* child = entry->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            addParameters(device, *set, *child);
        }
        material->add(name, set.get());
    }
    // Comes after the loop, once the sets have been added. A missing attribute is passed on as
    // null.
    material->setDefault(root->Attribute("default"));

    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    // Registered before the material is saved, since the parameters built above were given this
    // device.
    out.registerImport(&device);
    out.saveScalar(std::uint8_t{0});
    material->saveArchive(out);
    // Must come before the return, which moves the bytes out while the archive and stream still
    // exist; anything written later would miss the result.
    out.finish();
    return bytes;
}

// Picks the helper by element name and ignores other names. A section that appears twice is
// processed twice, adding to the same set.
void MatSourceHandle::addParameters(Device& device, StateSet& set, const TiXmlElement& element)
{
    const std::string& kind = element.ValueStr();
    if (kind == "Shader") {
        addShaders(device, set, element);
    } else if (kind == "Pipeline") {
        addPipeline(device, set, element);
    } else if (kind == "Parameters") {
        addShaderParameters(device, set, element);
    }
}

} // namespace Render
