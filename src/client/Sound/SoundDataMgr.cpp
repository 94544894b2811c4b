/*
 * Turns the text of the sound configuration into the plain fields and records other code reads.
 * Control runs from load, which fetches the bytes, through read, which parses them, to readAll,
 * which walks the document section by section. SectionReader carries the one piece of shared
 * state, the selected section, so each group of lookups must follow its own select. The [Init]
 * section comes first because its town count decides how many town atmosphere sections are read.
 * Each field is reset or overwritten on the way, so a second read replaces the first.
 */
#include "client/Sound/SoundDataMgr.h"

#include "core/Hash.h"
#include "core/IniDocument.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "core/Vfs/FsHandle.h"
#include "core/Vfs/FsNode.h"
#include "core/Vfs/FsRoot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Client {

namespace {

// Copies the view into a string first, since a view need not end in a zero byte. Gives null when
// no string database exists, and callers see that as a missing path.
const char* intern(std::string_view text)
{
    Core::StringDatabase* strings = Core::StringDatabase::instance();
    return strings != nullptr ? strings->intern(std::string(text).c_str()) : nullptr;
}

// The text up to its first carriage return.
std::string_view pathText(const char* value)
{
    const std::string_view text(value);
    // Without a carriage return, find gives npos and substr keeps the whole text; "a/b\rc" becomes
    // "a/b".
    return text.substr(0, text.find('\r'));
}

// Reads the keys of one section at a time; a missing section has no keys.
class SectionReader {
public:
    explicit SectionReader(Core::IniDocument& document) : m_document(document) {}

    // A failed selection drops the previous section, so its values cannot leak into the lookups
    // that follow.
    void select(const char* name) { m_section = m_document.selectSection(name) ? m_document.currentSection() : nullptr; }

    const char* value(const char* key) const { return m_section != nullptr ? m_section->getValue(key) : nullptr; }
    bool has(const char* key) const { return value(key) != nullptr; }

    // Unsigned in C notation (decimal, 0x hexadecimal, leading-zero octal); not a number: 0.
    std::uint32_t number(const char* key, std::uint32_t fallback = 0) const
    {
        const char* text = value(key);
        // A negative number wraps: "-1" gives 0xFFFFFFFF, the value of kNoEventCount. "010" is
        // read as octal and gives 8.
        return text != nullptr ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0)) : fallback;
    }
    float real(const char* key) const
    {
        const char* text = value(key);
        return text != nullptr ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f;
    }
    // The interned text, cut as a path is; the empty text for a missing key.
    const char* text(const char* key) const
    {
        // Differs from path() in the missing case: here the caller gets the interned empty text,
        // there a null pointer that can be tested for absence.
        const char* found = value(key);
        return intern(found != nullptr ? pathText(found) : std::string_view());
    }
    // The interned path; none for a missing key.
    const char* path(const char* key) const
    {
        const char* found = value(key);
        return found != nullptr ? intern(pathText(found)) : nullptr;
    }

    // The paths of "Event0" to "Event<count - 1>" that exist, in index order.
    template <class Record>
    void events(std::uint32_t count, Record& record) const
    {
        // Gaps are skipped, so a position in the record is not the key's index: with a count of 3
        // and only Event0 and Event2 present, Event2 lands at position 1. Both vectors grow
        // together and stay parallel. Entries are appended, so the record must come in empty.
        const std::uint32_t limit = keyLimit(count);
        char key[32];
        for (std::uint32_t i = 0; i < limit; ++i) {
            std::snprintf(key, sizeof key, "Event%u", i);
            if (const char* found = path(key)) {
                record.events.push_back(found);
                record.eventHashes.push_back(Core::hashString(0, found));
            }
        }
    }

    // The paths of the format numbered from 0 upward, until the first missing key.
    std::vector<const char*> list(const char* format) const
    {
        std::vector<const char*> found;
        char key[32];
        for (int i = 0;; ++i) {
            std::snprintf(key, sizeof key, format, i);
            const char* each = path(key);
            // The first gap ends the list: with Tip00, Tip01 and Tip03 the result has two entries.
            // This keeps each position equal to the number in its key.
            if (each == nullptr) {
                return found;
            }
            found.push_back(each);
        }
    }

private:
    // No key "Event<i>" of the section has an index i at or above this (at most count): the
    // section is walked once instead of asking for every index of a large count.
    std::uint32_t keyLimit(std::uint32_t count) const
    {
        std::uint32_t limit = 0;
        if (m_section != nullptr) {
            for (const Core::IniSection::Pair& pair : m_section->pairs()) {
                // Keys such as "EventCount" match too; their tail has no digits and reads as index
                // 0, which costs at most one lookup of Event0.
                if (pair.key.size() > 5 && pair.key.compare(0, 5, "Event") == 0) {
                    const unsigned long index = std::strtoul(pair.key.c_str() + 5, nullptr, 10);
                    // With a count of 100 and the keys Event0, Event7 and Event200, the limit
                    // becomes 8. Testing against count first also keeps index + 1 within 32 bits.
                    if (index < count && index + 1 > limit) {
                        limit = static_cast<std::uint32_t>(index + 1);
                    }
                }
            }
        }
        return limit;
    }

    Core::IniDocument& m_document;
    Core::IniSection* m_section = nullptr;
};

// Expects the section to be selected already and the record to be fresh, because the events are
// appended to it.
void readAtmo(const SectionReader& section, SoundDataMgr::AtmoRecord& record)
{
    record.fadeIn = section.real("FadeIn");
    record.fadeOut = section.real("FadeOut");
    record.eventGroup = section.text("EventGroup");
    section.events(section.number("EventCount"), record);
}

} // namespace

void SoundDataMgr::load(std::size_t townCount)
{
    std::string text;
    Core::FsRoot* root = Core::FsRoot::instance();
    // A missing root, node, handle or buffer leaves the text empty, and the read below still runs,
    // so the fields get their defaults instead of keeping old values.
    if (const Core::FsNode* file = root != nullptr ? root->findNode(kFileName) : nullptr; file != nullptr) {
        if (const Core::RefPtr<Core::FsHandle> handle = file->open()) {
            if (const Core::RefPtr<Core::Buffer> bytes = handle->readAll()) {
                text.assign(bytes->data(), bytes->size());
            }
        }
    }
    read(text, townCount);
}

void SoundDataMgr::read(std::string_view text, std::size_t townCount)
{
    Core::IniDocument document;
    // The parser stops at a zero byte: the text gets one at its end.
    std::string terminated(text);
    terminated.push_back('\0');
    // The size passed includes the added zero byte.
    document.parse(terminated.size(), terminated.data());
    readAll(document, townCount);
}

void SoundDataMgr::readAll(Core::IniDocument& document, std::size_t townCount)
{
    SectionReader section(document);

    section.select("Init");
    init = InitRecord{};
    // When ActivateSound is missing, these two hold the interned empty text and the numbers stay
    // 0, which also leaves atmoTowns empty.
    init.project = intern("");
    init.mediaPath = init.project;
    const char* activate = section.value("ActivateSound");
    // The comparison is exact, so "TRUE" or "1" leaves sound off.
    init.activateSound = activate != nullptr && std::string_view(activate) == "true";
    // The presence of the key opens the rest of the section, not its value: with "false" the
    // project, paths and limits are still read.
    if (activate != nullptr) {
        init.project = section.text("Project");
        init.mediaPath = section.text("MediaPath");
        init.townCount = static_cast<std::int32_t>(section.number("TownCount"));
        // The channel values are narrowed to their field types without a range check; a software
        // or hardware limit must fit 0 to 255, as 300 would be stored as 44.
        init.maxVirtualChannels = static_cast<std::int16_t>(section.number("MaxVirtualChannels"));
        init.min2DSoftwareChannels = static_cast<std::uint8_t>(section.number("Min2DSoftwareChannels"));
        init.max2DSoftwareChannels = static_cast<std::uint8_t>(section.number("Max2DSoftwareChannels"));
        init.min3DHardwareChannels = static_cast<std::uint8_t>(section.number("Min3DHardwareChannels"));
        init.max3DHardwareChannels = static_cast<std::uint8_t>(section.number("Max3DHardwareChannels"));
    }

    atmoTowns.clear();
    for (std::int32_t town = 0; town < init.townCount; ++town) {
        char name[32];
        std::snprintf(name, sizeof name, "AtmoTown%d", town);
        section.select(name);
        // The record is added before the group is checked, so a skipped town still takes its place
        // and the vector index stays the town number.
        AtmoRecord& record = atmoTowns.emplace_back();
        const char* group = section.value("EventGroup");
        if (group == nullptr || pathText(group).size() < kMinEventGroupLength) {
            continue;
        }
        readAtmo(section, record);
    }

    section.select("AtmoSea");
    atmoSea = AtmoRecord{};
    readAtmo(section, atmoSea);
    section.select("AtmoBattle");
    atmoBattle = AtmoRecord{};
    readAtmo(section, atmoBattle);

    section.select("Buildings");
    defaultBuildingEvent = section.text("Default");
    buildingEventGroup = section.text("EventGroup");
    buildingGroupIndex = static_cast<std::int32_t>(section.number("GroupIndex"));
    // Both tables are filled with their absent values first; codes with no key, or whose key is
    // missing from the section, keep null and 0.
    buildingEvents.assign(kBuildingTypeCount, nullptr);
    buildingEventHashes.assign(kBuildingTypeCount, 0);
    for (std::size_t code = 0; code < kBuildingTypeCount; ++code) {
        if (SoundDataMgr::kBuildingKeys[code] == nullptr) {
            continue;
        }
        if (const char* found = section.path(SoundDataMgr::kBuildingKeys[code])) {
            buildingEvents[code] = found;
            buildingEventHashes[code] = Core::hashString(0, found);
        }
    }

    music.assign(kMusicRecordCount, MusicRecord{});
    for (std::size_t i = 0; i < kMusicRecordCount; ++i) {
        section.select(SoundDataMgr::kMusicSections[i]);
        MusicRecord& record = music[i];
        record.delay = section.real("Delay");
        record.fadeIn = section.real("FadeIn");
        record.fadeOut = section.real("FadeOut");
        if (section.has("EventCount")) {
            const std::uint32_t count = section.number("EventCount");
            // This test matters because events() is bounded by the keys present: given an all-ones
            // count, it would collect every numbered event of the section. The atmosphere records
            // have no such exception.
            if (count != kNoEventCount) {
                section.events(count, record);
            }
        }
    }

    section.select("Advisor");
    notification = section.text("Notification");
    hintConvoy = section.text("HintConvoy");
    hintTown = section.text("HintTown");
    // Sized by the caller's town count, not by TownCount of [Init]. Town 3, hint 2 is read from
    // "HintTown03_2" and stored at 3 * 4 + 2 = 14. A missing hint is the empty text, not null.
    townHints.assign(townCount * kHintsPerTown, nullptr);
    for (std::size_t town = 0; town < townCount; ++town) {
        for (std::size_t hint = 0; hint < kHintsPerTown; ++hint) {
            char key[40];
            std::snprintf(key, sizeof key, "HintTown%02u_%d", static_cast<unsigned>(town), static_cast<int>(hint));
            townHints[town * kHintsPerTown + hint] = section.text(key);
        }
    }
    campaignSpeech = section.list("Campaign%02d");
    scenarioSpeech = section.list("Scenario%02d");
    tipSpeech = section.list("Tip%02d");

    section.select("Rival");
    // One flat table, one row of kRivalKeyCount per rival: "Rival2_K05" goes to 2 * 16 + 5 = 37.
    // rivalEvent() computes the same index, so the two must change together.
    rivalSpeech.assign(kRivalCount * kRivalKeyCount, nullptr);
    for (std::size_t rival = 0; rival < kRivalCount; ++rival) {
        for (std::size_t key = 0; key < kRivalKeyCount; ++key) {
            char name[32];
            std::snprintf(name, sizeof name, "Rival%d_K%02d", static_cast<int>(rival), static_cast<int>(key));
            rivalSpeech[rival * kRivalKeyCount + key] = section.text(name);
        }
    }

    section.select("Videos");
    credits = section.text("Credits");
    intro = section.text("Intro");
    boot = section.text("Boot");

    section.select("Events");
    const std::uint32_t eventCount = section.number("NumEvents");
    // Unlike the lists that stop at a gap, these keep a null place for a missing key, so the index
    // stays the event number. The width in the format is a minimum: 7 gives "Event07", 120 gives
    // "Event120".
    eventSpeech.assign(eventCount, nullptr);
    specialEventSpeech.assign(eventCount, nullptr);
    for (std::uint32_t i = 0; i < eventCount; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Event%02u", i);
        eventSpeech[i] = section.path(key);
        std::snprintf(key, sizeof key, "SpecialEvent%02u", i);
        specialEventSpeech[i] = section.path(key);
    }

    section.select("Tutorial");
    tutorialSpeech = section.list("Tutorial%02d");
}

const char* SoundDataMgr::rivalEvent(std::int32_t rival, std::int32_t key) const
{
    // The signed range is checked before the casts, since a key of 16 would otherwise land in the
    // next rival's row. The size check below covers a call before anything was read. A key missing
    // from the section yields the empty text, not null.
    if (rival < 0 || rival >= static_cast<std::int32_t>(kRivalCount) || key < 0 ||
        key >= static_cast<std::int32_t>(kRivalKeyCount)) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(rival) * kRivalKeyCount + static_cast<std::size_t>(key);
    return index < rivalSpeech.size() ? rivalSpeech[index] : nullptr;
}

} // namespace Client
