#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"
#include "core/Vfs/GenericResource.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TiXmlElement;

namespace Render {

class Device;
class StateSet;

// A material file (".mat") made from its XML source ("MaterialGroup" of "Material" entries):
// the entries' state sets, made through the device, stored as a material data. Converts once:
// afterwards it holds neither device nor source. Generated on the worker thread.
class MatSourceHandle : public Core::FsGeneratedHandleAsync {
public:
    // Holds the device and the source of the path hash (none when the tree has no such file)
    // and asks for the source's load.
    MatSourceHandle(Device* device, std::uint32_t sourcePathHash);
    ~MatSourceHandle() override;

    // Holds both the device and the source.
    bool isUsable() const { return m_device && m_source; }

    // None while the handle is not usable or the source not loaded; else the converted file,
    // or none when the source is no material group.
    Core::RefPtr<Core::Buffer> generate() override;

    // The bytes of the material file of the source text, the device registered as import 1;
    // none when the text is not XML or its root is no "MaterialGroup". A group without a
    // usable entry and without a default name is a fatal error.
    static std::optional<std::vector<std::uint8_t>> convert(Device& device, std::string_view text);

    // Adds to the set what a "Shader", "Pipeline" or "Parameters" element names, in document
    // order; any other element adds nothing. A parameter whose object the device does not make
    // is left out.
    static void addParameters(Device& device, StateSet& set, const TiXmlElement& element);

private:
    Core::RefPtr<Device> m_device;
    Core::RefPtr<Core::GenericResource> m_source;
};

} // namespace Render
