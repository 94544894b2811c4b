#pragma once
#include "core/CountedSingleton.h"
#include "core/ReferencedObject.h"
#include "database/GameNumbers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Shared {

// Turns name seeds into text keys of the string tables. Names are kept only as seeds; every side
// builds the same key from the same seed once the keys of each family have been counted. A key
// exists when its localised text is not empty. An empty key is no name (its family has no keys).
class NameMgr : public Core::ReferencedObjectUnchecked,
                public Core::CountedSingleton<NameMgr, Core::SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "NameMgr";
    static constexpr std::size_t kRegions = Database::kRegionCount;
    static constexpr std::uint32_t kMaxCount = 255;

    // Byte 0 picks the first name, byte 1 the surname, the low three bits of byte 2 the region.
    using Seed = std::array<std::uint8_t, 3>;
    using KeyExists = std::function<bool(const char* key)>;

    // Counts every family again in the loaded string tables.
    void init();
    void init(const KeyExists& exists);

    std::string firstNameKey(const Seed& seed) const;
    std::string surnameKey(const Seed& seed) const;
    // Empty for a region of 8 or more.
    std::string convoyNameKey(std::uint8_t seed, std::uint32_t region) const;
    std::string pirateNameKey(std::uint8_t seed) const;

    std::array<std::uint16_t, kRegions> firstNameStart = {};
    std::array<std::uint16_t, kRegions> surnameStart = {};
    std::array<std::uint8_t, kRegions> convoyNameStart = {};
    std::array<std::uint8_t, kRegions> firstNameCount = {};
    std::array<std::uint8_t, kRegions> surnameCount = {};
    std::array<std::uint8_t, kRegions> convoyNameCount = {};
    std::uint8_t femaleFirstNameCount = 0;
    std::uint8_t maleFirstNameCount = 0;
    std::uint8_t professionCount = 0;
    std::uint8_t pirateNameCount = 0;

private:
    // Consecutive keys of the region from its start; the next region starts after them unless
    // the count reached its limit.
    static void countRegion(const KeyExists& exists, const char* format, std::uint32_t region,
                            std::array<std::uint16_t, kRegions>& start, std::array<std::uint8_t, kRegions>& count);
    void countConvoyNames(const KeyExists& exists, std::uint32_t region);
    static std::uint8_t countFamily(const KeyExists& exists, const char* format);
    static std::string regionKey(const char* format, std::uint32_t region, std::uint8_t seed, std::uint32_t start,
                                 std::uint8_t count);
};

} // namespace Shared
