/*
 * Converts a texture shader's XML source into the binary file the engine loads. generate() waits
 * until the source is loaded, gives up its device and source references, then passes the text
 * through readPasses() and the resulting passes through save(). The state sets made in between
 * need the device, which is why a local reference holds it to the end of generate(). A failure to
 * parse is therefore final for the handle, while a source that is not loaded yet can be tried
 * again.
 */
#include "render/Resources/Conversions/TextureShaderHandle.h"

#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/ArrayBuffer.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "render/BaseParameter.h"
#include "render/Device.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Resources/Conversions/MatSourceHandle.h"
#include "render/Resources/Conversions/SourceFile.h"
#include "core/XmlText.h"
#include "render/Resources/Conversions/StateTextReader.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/Fields.h"

#include <tinyxml.h>

#include <string>

namespace Render {

namespace {

// The targets of a "RenderTargets" element: its child elements count, in order; the i-th sets
// target i when it is a "RenderTarget". Beyond four, the rest are reported and left out.
void readTargets(TextureShaderHandle::Pass& pass, const TiXmlElement& targets, const char* passName)
{
    std::uint32_t count = 0;
    for (const TiXmlElement* child = targets.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        // Tested before the write, so count is a valid index into the four targets below and never
        // ends above four.
        if (count == TextureShaderHandle::kMaxTargets) {
            Core::raiseReport(StateTextReader::kReportChannel, ".\\Resources\\Conversions\\TextureShaderHandle",
                              __LINE__, "Render::TextureShaderHandle::generate",
                              "texture shader pass %s has more than %u render targets: the rest are left out!\n",
                              passName, TextureShaderHandle::kMaxTargets);
            break;
        }
        if (child->ValueStr() == "RenderTarget") {
            const char* path = child->Attribute("value");
            // A missing "value" attribute is hashed as empty text, since no null may reach the
            // hash.
            pass.targets[count] = Core::hashString(0, path != nullptr ? path : "");
        }
        // Counts children of other names too: with a "RenderTarget" as first and third child and
        // something else between, targetCount is 3 and target 1 keeps its 0.
        ++count;
    }
    pass.targetCount = count;
}

} // namespace

// m_hadSource is declared after m_source and so is initialised from the finished request. It has
// to be remembered because generate() resets m_source, and a handle that has converted must not
// look like one that never had a source.
TextureShaderHandle::TextureShaderHandle(Device* device, std::uint32_t sourcePathHash)
    : m_device(device)
    , m_source(requestSourceFile(sourcePathHash))
    , m_hadSource(static_cast<bool>(m_source))
{
}

TextureShaderHandle::~TextureShaderHandle() = default;

Core::RefPtr<Core::Buffer> TextureShaderHandle::generate()
{
    if (!m_hadSource) {
        return Core::makeRef<Core::Buffer>();
    }
    if (!isUsable()) {
        return {};
    }
    // Returning here leaves both references in place, so a later call can still convert.
    const Core::RefPtr<Core::Buffer> bytes = loadedSourceBytes(m_source.get());
    if (!bytes) {
        return {};
    }
    // From here on isUsable() is false, whatever the outcome; the local reference keeps the device
    // alive for the steps below.
    const Core::RefPtr<Device> device = std::move(m_device);
    m_source.reset();
    const std::optional<std::vector<Pass>> passes = readPasses(*device, textOf(*bytes));
    if (!passes) {
        return {};
    }
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(save(*device, *passes)));
}

std::optional<std::vector<TextureShaderHandle::Pass>> TextureShaderHandle::readPasses(Device& device,
                                                                                      std::string_view text)
{
    TiXmlDocument document;
    if (!Core::parseXmlText(document, text)) {
        return std::nullopt;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "TextureShader") {
        return std::nullopt;
    }

    // A root without passes gives an empty list, not nullopt, and so still yields a file, with a
    // pass count of 0.
    std::vector<Pass> passes;
    for (const TiXmlElement* group = root->FirstChildElement("Passes"); group != nullptr;
         group = group->NextSiblingElement("Passes")) {
        for (const TiXmlElement* element = group->FirstChildElement("Pass"); element != nullptr;
             element = element->NextSiblingElement("Pass")) {
            const char* name = element->Attribute("name");
            const char* material = element->Attribute("material");
            if (name == nullptr || material == nullptr) {
                // Leaves the inner loop alone: passes already read stay, and a following "Passes"
                // element is still visited.
                break; // the rest of this Passes element is lost
            }
            Pass pass;
            pass.material = Core::hashString(0, material);
            pass.set = device.create<StateSet>();
            // Dropping the pass here is what lets save() dereference each set without a test.
            if (!pass.set) {
                continue;
            }
            for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement()) {
                if (child->ValueStr() == "RenderTargets") {
                    readTargets(pass, *child, name);
                } else {
                    // Any child other than "RenderTargets" is taken as a parameter for the pass's
                    // state set.
                    MatSourceHandle::addParameters(device, *pass.set, *child);
                }
            }
            passes.push_back(std::move(pass));
        }
    }
    return passes;
}

std::vector<std::uint8_t> TextureShaderHandle::save(Device& device, const std::vector<Pass>& passes)
{
    // The stream writes into this vector and the archive into the stream, so the vector must be
    // declared first and outlive both.
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive out(stream);
    out.registerImport(&device);
    Serialization::FieldWriter writer(out);
    out.saveScalar(static_cast<std::uint32_t>(passes.size()));
    for (const Pass& pass : passes) {
        out.saveScalar(std::uint8_t{0});
        out.saveScalar(pass.targetCount);
        // All four slots are written whatever targetCount says, unused ones as 0, so a reader must
        // take four hashes per pass and not targetCount of them.
        for (const std::uint32_t target : pass.targets) {
            out.saveScalar(target);
        }
        out.saveScalar(pass.material);
        out.saveScalar(std::uint8_t{0});
        // The writer works on the same archive, so the state set's fields land directly behind the
        // scalars of their pass; the order of these calls is the file layout.
        StateSet::fields(*pass.set, writer, StateSet::kTypeVersion);
    }
    out.finish();
    return bytes;
}

} // namespace Render
