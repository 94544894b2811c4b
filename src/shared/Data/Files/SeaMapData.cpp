/*
 * Turns the parsed ini values into the members of SeaMapData in one pass of read(), with a
 * fallback for each key. Some values are converted on the way: sail angles go from degrees to
 * radians, and the storm's upper limits are stored as widths above its minimum. The order of the
 * statements matters in two places, the shared text buffer of the assets and the storm minimums,
 * which must be set before their ranges are derived.
 */
#include "shared/Data/Files/SeaMapData.h"

#include "shared/Data/Files/IniValues.h"

namespace Shared {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Keeps the low 16 bits without a range check, so 65546 becomes 10.
std::uint16_t u16(std::uint32_t value) { return static_cast<std::uint16_t>(value); }

// The file holds degrees; 90 is stored as about 1.5708.
void readAngles(const IniValues& ini, const char* key, std::array<float, SeaMapData::kSails>& angles)
{
    ini.reals("Sails", key, angles, 0.0f);
    for (float& angle : angles) {
        angle = angle * kPi / 180.0f;
    }
}

} // namespace

void SeaMapData::read(const IniValues& ini)
{
    speedFactor = ini.realValue("SeaMapMovement", "SpeedFactor", 0.1f);
    rangeOfVision1 = u16(ini.uintValue("SeaMapMovement", "RangeOfVision1", 8));
    rangeOfVision2 = u16(ini.uintValue("SeaMapMovement", "RangeOfVision2", 12));
    crewmenAtGun = u16(ini.uintValue("Ship", "CrewmenAtGun", 5));
    anchorPointOffset = ini.realValue("TownView", "AnchorPointOffset", 12.0f);
    anchorPointLength = ini.realValue("TownView", "AnchorPointLength", 100.0f);
    guiSpeedFactor = ini.realValue("Gui", "SpeedFactor", 0.25f);
    seaMapWidth = ini.uintValue("Gui", "SeaMapWidth", 1024);
    seaMapHeight = ini.uintValue("Gui", "SeaMapHeight", 512);
    seaMapOffsetX = ini.uintValue("Gui", "SeaMapOffsetX", 0);
    seaMapOffsetZ = ini.uintValue("Gui", "SeaMapOffsetZ", 0);
    readAngles(ini, "maxAngles", sailMaxAngles);
    readAngles(ini, "minAngles", sailMinAngles);

    flotsamProb[Goods] = static_cast<std::uint8_t>(ini.uintValue("Flotsam", "GoodsProb", 20));
    flotsamProb[Gold] = static_cast<std::uint8_t>(ini.uintValue("Flotsam", "GoldProb", 10));
    flotsamProb[Map] = static_cast<std::uint8_t>(ini.uintValue("Flotsam", "MapProb", 10));
    flotsamProb[Castaway] = static_cast<std::uint8_t>(ini.uintValue("Flotsam", "CastawayProb", 10));
    // Both fallbacks repeat the numbers that fields() hands to since() for these two members.
    castawayReward = ini.uintValue("Flotsam", "CastawayReward", 100);
    castawayRewardHome = ini.uintValue("Flotsam", "CastawayRewardHome", 1000);

    // One text buffer for all assets: a missing key keeps the text read before it.
    std::string text;
    // Returns a copy and leaves the text in the buffer, so the call order decides the fallback:
    // without "GoldAsset", gold gets the goods asset.
    const auto next = [&ini, &text](const char* section, const char* key) {
        text = ini.text(section, key, text.c_str());
        return text;
    };
    flotsamAssets[Goods] = next("Flotsam", "GoodsAsset");
    flotsamAssets[Gold] = next("Flotsam", "GoldAsset");
    flotsamAssets[Map] = next("Flotsam", "MapAsset");
    flotsamAssets[Castaway] = next("Flotsam", "CastawayAsset");
    stormAsset = next("Storm", "Asset");
    flagAsset = next("LittleFlag", "Asset");

    stormSpeedMin = std::max(ini.realValue("Storm", "speedMin", 2.0f), 0.1f);
    // Measured from the raised minimum, so speeds 2 and 5 give 3. A range below 0.01, including a
    // negative one, becomes 0.1.
    const float speedRange = ini.realValue("Storm", "speedMax", 5.0f) - stormSpeedMin;
    stormSpeedRange = speedRange < 0.01f ? 0.1f : speedRange;
    stormSpeedRotation = ini.realValue("Storm", "speedRotation", 0.2f);
    stormRadiusMin = u16(ini.uintValue("Storm", "RadiusMin", 10));
    const std::uint16_t radiusMax = u16(ini.uintValue("Storm", "RadiusMax", 15));
    // Compared before subtracting because the members are unsigned: 10 and 15 give 5, while 10 and
    // 8 give 0 rather than a huge range.
    stormRadiusRange = radiusMax > stormRadiusMin ? static_cast<std::uint16_t>(radiusMax - stormRadiusMin) : 0;
    stormProbability = static_cast<std::uint8_t>(ini.uintValue("Storm", "Probability", 10));
    expeditionYMin = u16(ini.uintValue("Expedition", "YMin", 440));
    expeditionYMax = u16(ini.uintValue("Expedition", "YMax", 512));
}

} // namespace Shared
