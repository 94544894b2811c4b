/*
 * Counts the name keys present in the string tables, then turns a seed into a key by taking it
 * modulo the matching count. init has to run before the key builders, which return empty strings
 * while the counts are zero. A run of keys ends at the first missing number, so keys after a gap
 * are never picked.
 */
#include "shared/Names/NameMgr.h"

#include "l10n/L10n.h"

#include <cstdio>

namespace Shared {

namespace {

constexpr const char* kFirstNameKey = "ID_NAME_PRENAME_RG%u_%u";
constexpr const char* kSurnameKey = "ID_NAME_NAME_RG%u_%u";
constexpr const char* kConvoyNameKey = "ID_NAME_CONVOY_RG%u_%u";
constexpr const char* kFemaleFirstNameKey = "ID_NAME_PRENAME_FEMALE_%u";
constexpr const char* kMaleFirstNameKey = "ID_NAME_PRENAME_MALE_%u";
constexpr const char* kProfessionKey = "ID_NAME_PROFESSION_%u";
constexpr const char* kPirateNameKey = "ID_NAME_PIRATE_%u";

std::string key(const char* format, std::uint32_t first, std::uint32_t second)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, first, second);
    return text;
}

std::string key(const char* format, std::uint32_t number)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, number);
    return text;
}

bool localised(const char* id) { return !Core::fromTextId(id).isEmpty(); }

} // namespace

void NameMgr::init() { init(localised); }

void NameMgr::init(const KeyExists& exists)
{
    firstNameStart[0] = 0;
    surnameStart[0] = 0;
    // Ascending order matters: a region's start or search limit comes from the region before it.
    for (std::uint32_t region = 0; region < kRegions; ++region) {
        countRegion(exists, kFirstNameKey, region, firstNameStart, firstNameCount);
        countRegion(exists, kSurnameKey, region, surnameStart, surnameCount);
        countConvoyNames(exists, region);
    }
    femaleFirstNameCount = countFamily(exists, kFemaleFirstNameKey);
    maleFirstNameCount = countFamily(exists, kMaleFirstNameKey);
    professionCount = countFamily(exists, kProfessionKey);
    pirateNameCount = countFamily(exists, kPirateNameKey);
}

// First names and surnames are numbered on across regions: if region 0 holds 0 to 39, region 1 is
// probed from 40. The cap of 255 keeps the count within its byte.
void NameMgr::countRegion(const KeyExists& exists, const char* format, std::uint32_t region,
                          std::array<std::uint16_t, kRegions>& start, std::array<std::uint8_t, kRegions>& count)
{
    std::uint32_t found = 0;
    while (found < kMaxCount && exists(key(format, region, start[region] + found).c_str())) {
        ++found;
    }
    if (found < kMaxCount && region + 1 < kRegions) {
        start[region + 1] = static_cast<std::uint16_t>(start[region] + found);
    }
    count[region] = static_cast<std::uint8_t>(found);
}

// Searches for the start, so a region's numbers may begin again at 0 or run on from the previous
// region. Misses are skipped until the first hit; after that, a miss ends the run. If region 0
// holds 0 to 19, the limit is 20, and region 1 is tried from 0 to 21 before it is left with count
// 0.
void NameMgr::countConvoyNames(const KeyExists& exists, std::uint32_t region)
{
    const std::uint32_t limit = region == 0 ? 0 : convoyNameStart[region - 1] + convoyNameCount[region - 1];
    std::uint32_t start = 0;
    std::uint32_t found = 0;
    while (found < kMaxCount) {
        if (exists(key(kConvoyNameKey, region, start + found).c_str())) {
            ++found;
        } else if (found > 0 || start > limit) {
            break;
        } else {
            ++start;
        }
    }
    convoyNameStart[region] = static_cast<std::uint8_t>(start);
    convoyNameCount[region] = static_cast<std::uint8_t>(found);
}

std::uint8_t NameMgr::countFamily(const KeyExists& exists, const char* format)
{
    std::uint32_t found = 0;
    while (found < kMaxCount && exists(key(format, found).c_str())) {
        ++found;
    }
    return static_cast<std::uint8_t>(found);
}

std::string NameMgr::regionKey(const char* format, std::uint32_t region, std::uint8_t seed, std::uint32_t start,
                               std::uint8_t count)
{
    // Also keeps the modulo below from dividing by zero.
    if (count == 0) {
        return {};
    }
    // Seed 200 with count 60 and start 40 gives 200 % 60 + 40 = 60, inside the region's run of 40
    // to 99.
    return key(format, region, seed % count + start);
}

std::string NameMgr::firstNameKey(const Seed& seed) const
{
    const std::uint32_t region = seed[2] & 7u;
    return regionKey(kFirstNameKey, region, seed[0], firstNameStart[region], firstNameCount[region]);
}

std::string NameMgr::surnameKey(const Seed& seed) const
{
    const std::uint32_t region = seed[2] & 7u;
    return regionKey(kSurnameKey, region, seed[1], surnameStart[region], surnameCount[region]);
}

std::string NameMgr::convoyNameKey(std::uint8_t seed, std::uint32_t region) const
{
    if (region >= kRegions) {
        return {};
    }
    return regionKey(kConvoyNameKey, region, seed, convoyNameStart[region], convoyNameCount[region]);
}

std::string NameMgr::pirateNameKey(std::uint8_t seed) const
{
    return pirateNameCount == 0 ? std::string() : key(kPirateNameKey, seed % pirateNameCount);
}

} // namespace Shared
