#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Serialization {
class BinaryInArchive;
class BinaryOutArchive;
class FieldReader;
class FieldWriter;
} // namespace Serialization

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

    struct Entry {
        const char* name;
        Core::RefPtr<StateSet> set;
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

    // The stored body: u32 count; per entry u8 0, u32 name length with terminator, the name and
    // its terminator, the set as a polymorphic reference; then the current entry as a
    // polymorphic reference (a set stored before is the same object).
    void saveArchive(Serialization::BinaryOutArchive& out) const;
    void loadArchive(Serialization::BinaryInArchive& in);

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        if constexpr (std::same_as<V, Serialization::FieldWriter>) {
            self.saveArchive(v.archive());
        } else if constexpr (std::same_as<V, Serialization::FieldReader>) {
            self.loadArchive(v.archive());
        } else {
            for (auto& entry : self.m_entries) {
                v.unsaved(entry.set);
            }
            v.unsaved(self.m_current);
        }
    }

private:
    std::vector<Entry>::const_iterator findEntry(const char* passName) const;

    std::vector<Entry> m_entries;
    // Counted: it stays valid when its entry is removed or replaced, and a loaded current set
    // that is no entry of the map lives as long as the material data.
    Core::RefPtr<StateSet> m_current;
};

} // namespace Render
