#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "services/serialization/Fields.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Render {

class Device;
class StateSet;

// The contents of a material: one state set per render-pass name (the material's entry for
// that pass) and a current entry that serves passes without an entry of their own. Names are
// interned. Main thread only.
class MaterialData : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Render::MaterialData";
    static constexpr std::uint32_t kTypeVersion = 0;
    using FieldOwner = MaterialData;
    // Site code of the material's errors and reports.
    static constexpr std::uint32_t kErrorCode = 8456;

    // Stored behind u8 0: u32 name length with terminator, the name and its terminator, the
    // set as a polymorphic reference.
    struct Entry {
        // The version byte, the name's length and a null reference.
        static constexpr std::uint32_t kMinimumBytes = 9;

        const char* name;
        Core::RefPtr<StateSet> set;

        template <class Self, class V>
        static void fields(Self& self, V& v, std::uint32_t)
        {
            v.as(self.name, Serialization::Stored<Serialization::TerminatedText>{});
            v.reference(self.set);
        }
    };

    MaterialData();
    ~MaterialData() override;

    // Registers the stored type with the process's type library; a second call changes nothing.
    static void registerType();
    // Reads a ".mat" file: a leading byte, then the stored body, with the device as the
    // archive's import 1. The file is outside input: a damaged one is refused with a report
    // naming it, and the answer is null.
    static Core::RefPtr<MaterialData> load(Device* device, const void* data, std::size_t size, const char* fileName);

    // The entry of the interned pass name; the current entry when the name has none.
    StateSet* find(const char* passName) const;
    // Adds the parameters of the entry for the pass (or the current entry) to the set; nothing
    // without material data or an entry.
    static void addPassParameters(const MaterialData* data, const char* passName, StateSet& set);
    // Makes the name's entry current (none when absent) and returns it.
    StateSet* select(const char* passName);
    // Stores the set (counted) as the name's entry in place of the one stored there.
    void add(const char* passName, StateSet* set);
    void remove(const char* passName);
    // With a name, its entry becomes current (none when absent); without, the first entry.
    // Without a name and without entries the material is broken: a fatal error.
    void setDefault(const char* name);
    // Every entry's set is ready; a material data without entries is.
    bool isReady() const;
    StateSet* current() const { return m_current.get(); }
    // In the order their names were first stored.
    const std::vector<Entry>& entries() const { return m_entries; }

    // The stored body: u32 count, the entries, then the current entry as a polymorphic
    // reference (a set stored before is the same object). Reading adds the entries as add does.
    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.counted(self.m_entries);
        v.onLoad(self, [](auto& material) { material.addLoaded(); });
        v.reference(self.m_current);
    }
    // The body alone, without the reference in front of it (the form of a ".mat" file after its
    // leading byte).
    void saveArchive(Serialization::BinaryOutArchive& out) const;
    void loadArchive(Serialization::BinaryInArchive& in);

private:
    std::vector<Entry>::const_iterator findEntry(const char* passName) const;
    // Takes the entries read as add does, in order (a name read twice keeps its first place).
    void addLoaded();

    std::vector<Entry> m_entries;
    // Counted: it stays valid when its entry is removed or replaced, and a loaded current set
    // that is no entry of the map lives as long as the material data.
    Core::RefPtr<StateSet> m_current;
};

} // namespace Render
