#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

namespace Core {

// One page of typed settings. Keys are interned texts (Core::StringDatabase) compared by
// identity: a key with the same text that was not interned finds nothing.
class RegistryPage : public ReferencedObject {
public:
    enum ValueType : std::uint32_t { TypeInt = 1, TypeBlock = 2, TypeString = 3, TypeObject = 4 };
    using Block = std::array<std::uint8_t, 16>;
    using Value = std::variant<std::int32_t, Block, std::string, RefPtr<ReferencedObject>>;

    explicit RegistryPage(std::string name);

    const std::string& name() const { return m_name; }

    void setInt(const char* key, std::int32_t value);
    // False when the key has no value.
    bool removeValue(const char* key);
    // The integer of the key, or the reader's default when the key has no integer value.
    std::int32_t getInt(const char* key, std::int32_t defaultValue) const;
    bool hasValue(const char* key) const { return m_values.count(key) != 0; }
    // The type of the key's value, or 0 when absent.
    std::uint32_t valueType(const char* key) const;

private:
    std::string m_name;
    std::unordered_map<const char*, Value> m_values;
};

} // namespace Core
