#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <vector>

namespace Render {

class BaseParameter;
class Device;

// A keyed collection of shader parameters: at most one per interned name (names compare by
// identity). The revision changes with every change of the contents, so holders notice them;
// each new set starts with a revision of its own, one above the set made before it. Made
// through the device (type "Render::StateSet"). Main thread only.
class StateSet : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::StateSet";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = StateSet;
    // The parameters (none null), in the order their names were first stored: replacing a
    // parameter keeps its place, a removed name stored again goes last.
    using ParameterMap = std::vector<Core::RefPtr<BaseParameter>>;

    StateSet();
    ~StateSet() override;

    // The device factory's creator: a new empty set.
    static Core::ReferencedObject* create(Device* device, std::uint32_t argument);
    // Registers the stored type with the process's type library; a second call changes nothing.
    static void registerType();

    std::uint32_t count() const { return static_cast<std::uint32_t>(m_parameters.size()); }
    // Appends every parameter (not counted) in the map's order; the list's new length.
    std::uint32_t collectParameters(std::vector<BaseParameter*>& list) const;
    // The parameter stored under the interned name, or null.
    BaseParameter* find(const char* name) const;
    // Stores the parameter under its name in place of the one stored there, and raises the
    // revision. A parameter without value (not valid), and null, change nothing.
    void add(BaseParameter* parameter);
    // Removes the name's parameter and raises the revision; false when there is none.
    bool remove(const char* name);
    std::int32_t revision() const { return m_revision; }
    // Takes the other map's parameters (each counted anew) in place of its own and raises the
    // revision once.
    void assign(const ParameterMap& parameters);
    // Every parameter is ready; an empty set is.
    bool isReady() const;
    const ParameterMap& parameters() const { return m_parameters; }

    // The stored body: u32 count, then each parameter as a polymorphic reference. Reading adds
    // each valid parameter as add does; anything but a parameter is refused.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.counted(self.m_parameters);
        v.onLoad(self, [](auto& set) { set.addLoaded(); });
    }

private:
    ParameterMap::const_iterator findEntry(const char* name) const;
    void nextRevision();
    // Takes what was read (nulls and parameters without value among it) as add does, in order.
    void addLoaded();

    ParameterMap m_parameters;
    std::int32_t m_revision;
};

} // namespace Render
