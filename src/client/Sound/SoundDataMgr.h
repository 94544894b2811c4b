#pragma once
// Everything the client knows of its sounds outside the event project, read once from
// "/ini/sound.ini": whether sound is on, the project, the media path and the channel limits; the
// events and fades of the music and atmosphere states; the 3-D loop of each building type; and
// the speech and video events of the advisor, the rivals, the game events and the tutorials.
// Every path is interned (compared by pointer) and cut at its first carriage return; the event
// paths of the records and of the buildings also keep their name hashes.
#include "core/ReferencedObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Core {
class IniDocument;
} // namespace Core

namespace Client {

class SoundDataMgr : public Core::ReferencedObjectUnchecked {
public:
    static constexpr const char* kFileName = "/ini/sound.ini";
    // Building type codes 0 to 49; 50 means no building.
    static constexpr std::size_t kBuildingTypeCount = 50;
    static constexpr std::size_t kMusicRecordCount = 5;
    static constexpr std::size_t kRivalCount = 8;
    static constexpr std::size_t kRivalKeyCount = 16;
    static constexpr std::size_t kHintsPerTown = 4;
    // An EventCount of all ones in a music section stands for no events.
    static constexpr std::uint32_t kNoEventCount = 0xFFFFFFFFu;
    // An EventGroup of fewer characters leaves a town atmosphere record empty.
    static constexpr std::size_t kMinEventGroupLength = 2;

    // The [Buildings] key of each building type code; none for the cart buildings 31 to 33. The
    // codes from the chapel on are the database's (three above those of the older type layout);
    // the two fortified towers, 44 and 45, share their key.
    static constexpr std::array<const char*, kBuildingTypeCount> kBuildingKeys = {
        "Wood",        "Bricks",       "Grain",          "Hemp",         "Wool",            "Ore",
        "Honey",       "Salt",         "Metallwaren",    "Mead",         "Cloth",           "Ale",
        "Stockfish",   "Clothes",      "Cheese",         "Pitch",        "Pelts",           "Meat",
        "Wine",        "Marketstand",  "Crane",          "Pier",         "PredefSite",      "Townhall",
        "Church",      "Shipyard",     "Tavern",         "Guild",        "Markethall",      "Builder",
        "Monument",    nullptr,        nullptr,          nullptr,        "Chapel",          "Fountain_small",
        "Fountain_big", "Square",      "Hospital",       "School",       "Coinage",         "Gate",
        "SentryTower", "SentryTowerWall", "FortifiedTowerWall", "FortifiedTowerWall", "Wall", "Office",
        "Depot",       "Housing",
    };
    // The music sections, in record order.
    static constexpr std::array<const char*, kMusicRecordCount> kMusicSections = {
        "MusicMenu", "MusicSea", "MusicTown", "MusicTownBattle", "MusicSeaBattle"};

    // The music records, in this order.
    enum MusicIndex : std::size_t { kMusicMenu, kMusicSea, kMusicTown, kMusicTownBattle, kMusicSeaBattle };

    struct InitRecord {
        bool activateSound = false; // exactly when ActivateSound is "true"
        const char* project = nullptr;
        const char* mediaPath = nullptr;
        std::int32_t townCount = 0;
        std::int16_t maxVirtualChannels = 0;
        std::uint8_t min2DSoftwareChannels = 0;
        std::uint8_t max2DSoftwareChannels = 0;
        std::uint8_t min3DHardwareChannels = 0;
        std::uint8_t max3DHardwareChannels = 0;
    };

    struct MusicRecord {
        float delay = 0.0f;   // seconds
        float fadeIn = 0.0f;  // seconds
        float fadeOut = 0.0f; // seconds
        std::vector<const char*> events;
        std::vector<std::uint32_t> eventHashes;
    };

    struct AtmoRecord {
        float fadeIn = 0.0f;  // seconds
        float fadeOut = 0.0f; // seconds
        const char* eventGroup = nullptr; // whose samples are loaded when the state is entered
        std::vector<const char*> events;
        std::vector<std::uint32_t> eventHashes;
    };

    SoundDataMgr() = default;

    // Reads "/ini/sound.ini" from the file tree (an empty document when it is missing); the
    // advisor's town hints are read for the rule tables' towns.
    void load(std::size_t townCount);
    // Reads the text as the file's (tests and tools).
    void read(std::string_view text, std::size_t townCount);

    // None outside rivals 0 to 7 and keys 0 to 15.
    const char* rivalEvent(std::int32_t rival, std::int32_t key) const;

    InitRecord init;
    const char* buildingEventGroup = nullptr;
    std::int32_t buildingGroupIndex = 0;
    const char* defaultBuildingEvent = nullptr;
    std::vector<const char*> buildingEvents;       // one per building type code; none where absent
    std::vector<std::uint32_t> buildingEventHashes; // 0 where absent
    std::vector<MusicRecord> music;                 // kMusicRecordCount, in MusicIndex order
    AtmoRecord atmoSea;
    AtmoRecord atmoBattle;
    std::vector<AtmoRecord> atmoTowns; // TownCount records, [AtmoTown0] first

    // [Advisor].
    const char* notification = nullptr;
    const char* hintConvoy = nullptr;
    const char* hintTown = nullptr;
    std::vector<const char*> townHints; // town x kHintsPerTown + hint
    std::vector<const char*> campaignSpeech;
    std::vector<const char*> scenarioSpeech;
    std::vector<const char*> tipSpeech;
    // [Videos].
    const char* credits = nullptr;
    const char* intro = nullptr;
    const char* boot = nullptr;
    std::vector<const char*> rivalSpeech; // rival x kRivalKeyCount + key
    // [Events]: NumEvents places each, none where absent.
    std::vector<const char*> eventSpeech;
    std::vector<const char*> specialEventSpeech;
    std::vector<const char*> tutorialSpeech;

private:
    void readAll(Core::IniDocument& document, std::size_t townCount);
};

} // namespace Client
