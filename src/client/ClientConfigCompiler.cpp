/*
 * Builds the client configuration record from five INI texts. compile starts from emptyRecord,
 * parses one source at a time into a single shared document and hands it to the matching read
 * method, so each reader sees only its own source. Order counts where one list refers to another:
 * parameter sets look up parameters and curves by name, and protagonist routes index the special
 * citizens. Open-ended numbered lists end at a missing number, while fixed-size lists keep a slot
 * for each number. Missing values fall back to defaults, and settings that cannot be resolved are
 * dropped without an error.
 */
#include "client/ClientConfigCompiler.h"

#include "client/ClientConfig.h"
#include "client/View/ViewMatrixParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "core/IniDocument.h"
#include "core/RefPtr.h"
#include "platform/kit/Matrix4.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/StateSet.h"
#include "shared/Data/Files/BuildingData.h"
#include "shared/Data/Files/IniValues.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace Client {

namespace {

using Shared::IniValues;

// The footprints in the order of ClientConfigData::Footprint, as the effect keys name them.
constexpr std::array<const char*, ClientConfigData::kFootprints> kFootprintKeys = {"2x2", "3x3", "4x4",
                                                                                   "6x2", "6x6", "6x10"};

// The terminating null does not count as blank, so integerOf can skip blanks in a C string without
// running past its end.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(std::string_view text)
{
    // Both loops test for empty first, because front and back are undefined on an empty view. A
    // text of blanks alone comes back empty.
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// An integer with automatic base ("0x" hexadecimal, a leading 0 octal), as the document reads
// integer keys: a minus sign negates, a magnitude beyond 32 bits gives the largest.
std::int64_t integerOf(const std::string& text)
{
    // Leading blanks and one sign are consumed here, and strtoull reads the rest up to the first
    // character that does not fit. So "12 x" gives 12, "-0x10" gives -16, "010" gives 8 and an
    // empty text gives 0.
    const char* p = text.c_str();
    while (isBlank(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // strtoull sets errno on overflow but does not reset it on success, so an ERANGE left by an
    // earlier call would turn a good number into the largest one.
    errno = 0;
    unsigned long long magnitude = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
        magnitude = 0xFFFFFFFFull;
    }
    // The signed 64-bit result holds the whole range from -4294967295 to 4294967295. "0xFFFFFFFF"
    // therefore stays positive instead of turning into -1, which matters to callers that test for
    // a negative number.
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

// The parse of a source into the document; false (and nothing parsed) for a missing source.
bool parse(std::string_view text, Core::IniDocument& document)
{
    document.clear();
    // A null pointer marks the missing source, not a length of 0. An empty text with a valid
    // pointer is still parsed, and its reader then runs on an empty document and applies its
    // fallbacks.
    if (text.data() == nullptr) {
        return false;
    }
    document.parse(text.size(), text.data());
    return true;
}

// Keys "<prefix><d>" for d = 0, 1, ... until the first absent one.
template <class F>
void forEachNumbered(const IniValues& ini, const char* section, const char* format, F&& read)
{
    // There is no upper limit, only the first gap ends the loop: with keys 0, 1 and 3 present,
    // read is called for 0 and 1. The format must take exactly one int.
    for (int d = 0;; ++d) {
        const std::string key = IniValues::name(format, d);
        if (!ini.has(section, key.c_str())) {
            return;
        }
        read(key);
    }
}

// ---- context parameters -------------------------------------------------------------------

void readParameters(ClientConfigData& data, const IniValues& ini)
{
    for (int i = 0; i < ClientConfigCompiler::kMaxEntries; ++i) {
        const std::string section = IniValues::name("Parameter%d", i);
        if (!ini.has(section.c_str(), "Name")) {
            return;
        }
        const std::string name = ini.text(section.c_str(), "Name", "");
        const std::string type = ini.text(section.c_str(), "Type", "");
        // The comparison is case-sensitive. Another type adds no parameter, but the loop goes on
        // to the next section, so the numbering is not cut short.
        if (type == "vector") {
            data.contextParameters->add(Core::makeRef<ViewVectorParameter>(name.c_str(), Render::Vector4{}).get());
        } else if (type == "matrix") {
            data.contextParameters->add(Core::makeRef<ViewMatrixParameter>(name.c_str(), kit::identity4()).get());
        }
    }
}

void readTimeData(ClientConfigData& data, const IniValues& ini)
{
    for (int i = 0; i < ClientConfigCompiler::kMaxEntries; ++i) {
        const std::string section = IniValues::name("TimeData%d", i);
        if (!ini.has(section.c_str(), "Name")) {
            return;
        }
        auto timeData = Core::makeRef<TimeData>(ini.text(section.c_str(), "Name", "").c_str());
        // No curve without a sample: none counts as one.
        const std::uint32_t samples = std::max<std::uint32_t>(ini.uintValue(section.c_str(), "Samples", 1), 1);
        timeData->times.assign(samples, 0.0f);
        // A curve with a single sample is a constant at time 0, so its "Time" key is not read.
        if (samples >= 2) {
            ini.reals(section.c_str(), "Time", timeData->times, 0.0f);
        }
        // The source lists a curve by component, the record by sample, so the rows are read whole
        // and then transposed. If Row0 holds 1 and 2 and Row1 holds 3 and 4, sample 0 gets x 1 and
        // y 3, and sample 1 gets x 2 and y 4.
        std::array<std::vector<float>, 4> rows;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            rows[row].assign(samples, 0.0f);
            ini.reals(section.c_str(), IniValues::name("Row%zu", row).c_str(), rows[row], 0.0f);
        }
        timeData->values.resize(samples);
        for (std::uint32_t k = 0; k < samples; ++k) {
            TimeData::Value& value = timeData->values[k];
            value.x = rows[0][k];
            value.y = rows[1][k];
            value.z = rows[2][k];
            value.w = rows[3][k];
        }
        data.timeData.push_back(std::move(timeData));
    }
}

// Links parameters to curves by name, so both must already be in the record when this runs.
void readParameterSets(ClientConfigData& data, const IniValues& ini)
{
    for (int i = 0; i < ClientConfigCompiler::kMaxEntries; ++i) {
        const std::string section = IniValues::name("ParameterSet%d", i);
        if (!ini.has(section.c_str(), "Name")) {
            return;
        }
        auto set = Core::makeRef<ParameterSet>(ini.text(section.c_str(), "Name", "").c_str());
        // Every key is tried: a set may leave gaps.
        for (int p = 0; p < ClientConfigCompiler::kMaxEntries; ++p) {
            const std::string key = IniValues::name("Param%d", p);
            if (!ini.has(section.c_str(), key.c_str())) {
                continue;
            }
            // The first text names the parameter, the second the curve that drives it.
            const std::vector<std::string> names = ini.texts(section.c_str(), key.c_str(), 2);
            Render::BaseParameter* parameter =
                data.contextParameters->find(Render::BaseParameter::internName(names[0].c_str()));
            // The search compares names case-sensitively from the front, so the first of several
            // curves with the same name is used.
            const auto timeData = std::find_if(data.timeData.begin(), data.timeData.end(), [&](const auto& entry) {
                return std::strcmp(entry->name, names[1].c_str()) == 0;
            });
            // If either name is unknown, only this setting is left out. The set itself is still
            // added below, even with no settings at all.
            if (parameter != nullptr && timeData != data.timeData.end()) {
                set->settings.push_back(Core::makeRef<ParameterSetting>(parameter, timeData->get()));
            }
        }
        data.parameterSets.push_back(std::move(set));
    }
}

// ---- client settings ----------------------------------------------------------------------

void readAssets(ClientConfigData& data, const IniValues& ini)
{
    const char* section = "Assets";
    data.quaywallAsset = ini.text(section, "quaywall", "");
    data.soldierAsset = ini.text(section, "Soldier", "");
    data.ramAsset = ini.text(section, "Ram", "");
    data.trekAsset = ini.text(section, "Trek", "");
    data.trekOxenAsset = ini.text(section, "TrekOxen", "");
    data.trekWmAsset = ini.text(section, "TrekWm", "");
    const std::array<std::pair<const char*, ClientConfigData::Effects*>, 3> effects = {{
        {"ConstructionEffect", &data.constructionEffects},
        {"DestructionEffect", &data.destructionEffects},
        {"PlacementEffect", &data.placementEffects},
    }};
    // Each key joins a prefix and a footprint name, for example "ConstructionEffect6x10". The
    // position in kFootprintKeys is also the index in the record, so that table and the Footprint
    // enum must change together.
    for (const auto& [prefix, names] : effects) {
        for (std::size_t footprint = 0; footprint < kFootprintKeys.size(); ++footprint) {
            const std::string key = std::string(prefix) + kFootprintKeys[footprint];
            (*names)[footprint] = ini.text(section, key.c_str(), "");
        }
    }
    data.projectileAssets.clear();
    forEachNumbered(ini, section, "Projectile%d", [&](const std::string& key) {
        data.projectileAssets.push_back(ini.text(section, key.c_str(), ""));
    });
}

// A walker kind from the keys "<key>", "<key>Speed", "<key>Delta" and "<key>Offset".
CitizenKind citizenKind(const IniValues& ini, const std::string& key)
{
    const char* section = "Citizen";
    CitizenKind kind;
    kind.asset = ini.text(section, key.c_str(), "");
    kind.speed = ini.realValue(section, (key + "Speed").c_str(), 1.0f);
    kind.delta = ini.realValue(section, (key + "Delta").c_str(), 0.0f);
    kind.offset = static_cast<std::int16_t>(ini.intValue(section, (key + "Offset").c_str(), 0));
    return kind;
}

// With the format "Poor%d", the key "Poor0" names the asset and is also the prefix of
// "Poor0Speed", "Poor0Delta" and "Poor0Offset". The list ends at the first number without an asset
// key, even if its other keys are present.
std::vector<CitizenKind> citizenKinds(const IniValues& ini, const char* format)
{
    std::vector<CitizenKind> kinds;
    forEachNumbered(ini, "Citizen", format, [&](const std::string& key) { kinds.push_back(citizenKind(ini, key)); });
    return kinds;
}

// Drops the sign, so a width written as -8 is used as 8. No upper limit is applied.
float absoluteReal(const IniValues& ini, const char* section, const char* key, float fallback)
{
    return std::fabs(ini.realValue(section, key, fallback));
}

// Reads the plain values first and then corrects those that depend on each other. It also fills
// specialCitizens, whose size readRoutes needs for its index check.
void readCitizens(ClientConfigData& data, const IniValues& ini)
{
    const char* section = "Citizen";
    data.citizenSpeed = absoluteReal(ini, section, "Speed", 1.0f);
    data.citizenMax = absoluteReal(ini, section, "Max", 1000.0f);
    data.citizenFaktor = absoluteReal(ini, section, "Faktor", 0.1f);
    data.childrenShare = absoluteReal(ini, section, "Children", 0.1f);
    // "Special" without a number is the share, while "Special0", "Special1" and so on are the
    // kinds read further down.
    data.specialShare = absoluteReal(ini, section, "Special", 0.1f);
    data.beggarsShare = absoluteReal(ini, section, "Beggars", 0.1f);
    data.marketShare = absoluteReal(ini, section, "Market", 0.1f);
    data.marketVisitsMin = static_cast<std::uint8_t>(ini.uintValue(section, "MarketVisitsMin", 5));
    data.marketVisitsMax = static_cast<std::uint8_t>(ini.uintValue(section, "MarketVisitsMax", 5));
    // Clamping before the cast keeps the value from wrapping: 300 becomes 255 and -5 becomes 0.
    data.beggarsMax = static_cast<std::uint8_t>(std::clamp(ini.intValue(section, "BeggarsMax", 50), 0, 255));

    data.poorCitizens = citizenKinds(ini, "Poor%d");
    data.wealthyCitizens = citizenKinds(ini, "Wealthy%d");
    data.richCitizens = citizenKinds(ini, "Rich%d");
    data.specialCitizens = citizenKinds(ini, "Special%d");
    data.childCitizens = citizenKinds(ini, "Child%d");
    data.rat = citizenKind(ini, "Rat");
    data.ratCatcher = citizenKind(ini, "RatCatcher");
    data.dog = citizenKind(ini, "Dog");
    data.dogQuota = ini.realValue(section, "DogQuota", 0.05f);
    data.pig = citizenKind(ini, "Pig");
    data.pigQuota = ini.realValue(section, "PigQuota", 0.05f);

    // A market visit lasts at least one stop, and the two bounds together fit in a byte.
    if (data.marketVisitsMin == 0) {
        data.marketVisitsMin = 1;
    }
    if (data.marketVisitsMax <= data.marketVisitsMin) {
        data.marketVisitsMax = 1;
    } else if (data.marketVisitsMax > 255 - data.marketVisitsMin) {
        // For example, a minimum of 100 and a maximum of 200 add up to 300, so the maximum is
        // lowered to 155 and the sum is 255.
        data.marketVisitsMax = static_cast<std::uint8_t>(255 - data.marketVisitsMin);
    }
    // Children, protagonists and market-goers never outnumber the townsfolk.
    const float shares = data.childrenShare + data.specialShare + data.marketShare;
    // Scaling all three by the same factor keeps their proportions. Shares of 0.5, 0.5 and 1.0 add
    // up to 2.0 and become 0.25, 0.25 and 0.5. The beggars' share is not part of this sum and
    // stays as read.
    if (shares > 1.0f) {
        const float scale = 1.0f / shares;
        data.childrenShare *= scale;
        data.specialShare *= scale;
        data.marketShare *= scale;
    }
}

// Each route is three keys, such as "Prot0Asset", "Prot0From" and "Prot0To". The asset is an index
// into specialCitizens, so readCitizens must have run on the same record before.
void readRoutes(ClientConfigData& data, const IniValues& ini)
{
    const char* section = "Citizen";
    data.protagonistRoutes.clear();
    for (int d = 0; d < ClientConfigCompiler::kMaxRoutes; ++d) {
        const std::uint32_t special = ini.uintValue(section, IniValues::name("Prot%dAsset", d).c_str(), 255);
        const std::uint32_t from = Shared::BuildingData::buildingTypeByName(
            ini.text(section, IniValues::name("Prot%dFrom", d).c_str(), "").c_str());
        const std::uint32_t to = Shared::BuildingData::buildingTypeByName(
            ini.text(section, IniValues::name("Prot%dTo", d).c_str(), "").c_str());
        // The first route with an index or building type out of range ends the list, and later
        // ones are not looked at. With three special citizens, an asset of 2 is accepted and an
        // asset of 3 stops the reading.
        if (special >= data.specialCitizens.size() || from >= Shared::BuildingData::kDecoration ||
            to >= Shared::BuildingData::kDecoration) {
            return;
        }
        ProtagonistRoute route;
        route.fromBuildingType = static_cast<std::uint8_t>(from);
        route.toBuildingType = static_cast<std::uint8_t>(to);
        route.specialCitizen = static_cast<std::uint8_t>(special);
        data.protagonistRoutes.push_back(route);
    }
}

void readRoads(ClientConfigData& data, const IniValues& ini)
{
    const char* section = "Roads";
    data.townRoadWidthScale = absoluteReal(ini, section, "TownRoadWidthScale", 8.0f);
    data.townRoadBorderFrac = absoluteReal(ini, section, "TownRoadBorderFrac", 0.5f);
    data.landRouteWidthScale = absoluteReal(ini, section, "LandRouteWidthScale", 24.0f);
    data.landRouteBorderFrac = absoluteReal(ini, section, "LandRouteBorderFrac", 0.5f);
}

void readVideos(ClientConfigData& data, const IniValues& ini)
{
    const char* section = "Videos";
    data.advisorVideo = ini.text(section, "Advisor", "");
    data.creditsVideo = ini.text(section, "Credits", "");
    data.bootVideo = ini.text(section, "Boot", "");
    data.introVideo = ini.text(section, "Intro", "");
    for (std::size_t rival = 0; rival < ClientConfigData::kRivals; ++rival) {
        // The keys run from "Rival0_0" to "Rival7_1", with rival and clip counted from 0.
        for (std::size_t clip = 0; clip < ClientConfigData::kRivalClips; ++clip) {
            data.rivalVideos[rival][clip] = ini.text(section, IniValues::name("Rival%zu_%zu", rival, clip).c_str(), "");
        }
    }
    // Both event lists get this same length, which the record requires. A missing key leaves an
    // empty name in its slot, so the position in the list stays the event number.
    const std::uint32_t events = ini.uintValue(section, "NumEvents", ClientConfigCompiler::kDefaultEventCount);
    data.eventVideos.assign(events, std::string());
    data.specialEventVideos.assign(events, std::string());
    for (std::uint32_t event = 0; event < events; ++event) {
        data.eventVideos[event] = ini.text(section, IniValues::name("Event%02u", event).c_str(), "");
        data.specialEventVideos[event] = ini.text(section, IniValues::name("SpecialEvent%02u", event).c_str(), "");
    }
    data.campaignVideos.clear();
    // Unlike the events, these lists have no stated count, so a gap in the numbering cuts them
    // off.
    forEachNumbered(ini, section, "Campaign%02d",
                    [&](const std::string& key) { data.campaignVideos.push_back(ini.text(section, key.c_str(), "")); });
    data.tutorialVideos.clear();
    forEachNumbered(ini, section, "Tutorial%02d",
                    [&](const std::string& key) { data.tutorialVideos.push_back(ini.text(section, key.c_str(), "")); });
}

void readColors(ClientConfigData& data, const IniValues& ini)
{
    static constexpr std::array<const char*, ClientConfigData::kColorCount> kKeys = {
        "SelectionConvoyMap", "SelectionConvoyTown",       "SelectionShipTown", "SelectionShipBattle",
        "SelectionShipBattleTarget", "ConvoyRoute",        "BattleTargetLine",  "FogEpidemic",
        "MinimapPlayer",      "MinimapRival",              "MinimapTown",       "MinimapHighlight",
        "ObjectHighlight",
    };
    // The keys stand in the order of the Color enum, since the loop index is used for both. A new
    // colour needs its key at the same position.
    for (std::size_t color = 0; color < kKeys.size(); ++color) {
        std::array<float, 4> rgba{};
        // The fallback applies to each component, so a colour whose key is absent becomes opaque
        // white.
        ini.reals("Colors", kKeys[color], rgba, 1.0f);
        data.colors[color] = ConfigColor{rgba[0], rgba[1], rgba[2], rgba[3]};
    }
}

// ---- animations, subtitles ----------------------------------------------------------------

// The worker of one "Anim%d" key: kind, asset, animation, palette value, region.
WorkerAnimation workerAnimation(const IniValues& ini, const char* section, const char* key)
{
    // All five parts are indexed below, so this relies on texts returning at least as many entries
    // as requested.
    const std::vector<std::string> parts = ini.texts(section, key, 5);
    WorkerAnimation worker;
    worker.workerKind = parts[0] == "DEFAULT_CHAR" ? WorkerAnimation::DefaultCharacter
                                                   : ClientConfig::workerKindFromName(parts[0].c_str());
    worker.asset = parts[1];
    worker.animation = parts[2];
    worker.palette = static_cast<std::uint16_t>(integerOf(parts[3]));
    // The sign is tested before the cast to a byte: "-1" gives 8, while "0xFFFFFFFF" is positive
    // in integerOf and gives 255.
    const std::int64_t region = integerOf(parts[4]);
    worker.region = region < 0 ? 8 : static_cast<std::uint8_t>(region); // 8: every region
    return worker;
}

// Reads the same key twice, first as numbers for the start and end times, then as texts to get the
// third part, the text id. A missing time becomes 1.
Subtitle subtitle(const IniValues& ini, const char* section, const char* key)
{
    std::array<float, 2> times{};
    ini.reals(section, key, times, 1.0f);
    Subtitle line;
    line.start = times[0];
    line.end = times[1];
    line.textId = ini.texts(section, key, 3)[2];
    return line;
}

ClientConfigData::SubtitleList subtitleList(const IniValues& ini, const std::string& section)
{
    ClientConfigData::SubtitleList list;
    forEachNumbered(ini, section.c_str(), "Subtitle%02d",
                    [&](const std::string& key) { list.push_back(subtitle(ini, section.c_str(), key.c_str())); });
    return list;
}

} // namespace

// The numbers repeat the fallbacks of the client settings readers, so that a missing settings
// source still leaves usable values. A default changed here must be changed there as well, and the
// reverse.
ClientConfigData ClientConfigCompiler::emptyRecord()
{
    ClientConfigData data;
    data.contextParameters = Core::makeRef<Render::StateSet>();
    data.citizenSpeed = 1.0f;
    data.citizenMax = 1000.0f;
    data.citizenFaktor = 0.1f;
    data.childrenShare = 0.1f;
    data.specialShare = 0.1f;
    data.beggarsShare = 0.1f;
    data.marketShare = 0.1f;
    data.marketVisitsMin = 5;
    data.marketVisitsMax = 5;
    data.beggarsMax = 50;
    data.dogQuota = 0.05f;
    data.pigQuota = 0.05f;
    data.townRoadWidthScale = 8.0f;
    data.townRoadBorderFrac = 0.5f;
    data.landRouteWidthScale = 24.0f;
    data.landRouteBorderFrac = 0.5f;
    data.eventVideos.assign(kDefaultEventCount, std::string());
    data.specialEventVideos.assign(kDefaultEventCount, std::string());
    data.colors.fill(ConfigColor{1.0f, 1.0f, 1.0f, 1.0f});
    return data;
}

ClientConfigData ClientConfigCompiler::compile(const SourceTexts& sources)
{
    ClientConfigData data = emptyRecord();
    Core::IniDocument document;
    // Built once, before anything is parsed, so the readers depend on it looking at the document's
    // current contents. Each parse call replaces what the previous reader saw.
    const IniValues ini(document);
    if (parse(sources[ContextParameters], document)) {
        readContextParameters(data, ini);
    }
    if (parse(sources[ClientSettings], document)) {
        readClientSettings(data, ini);
    }
    if (parse(sources[Animations], document)) {
        readAnimations(data, ini);
    }
    if (parse(sources[Subtitles], document)) {
        readSubtitles(data, ini);
    }
    if (parse(sources[Critters], document)) {
        readCritters(data, ini);
    }
    return data;
}

// Parameters and curves come before the sets that refer to them. Curves and sets are appended to
// what the record already holds, and a record without a state set gets one first.
void ClientConfigCompiler::readContextParameters(ClientConfigData& data, const IniValues& ini)
{
    if (!data.contextParameters) {
        data.contextParameters = Core::makeRef<Render::StateSet>();
    }
    readParameters(data, ini);
    readTimeData(data, ini);
    readParameterSets(data, ini);
}

// readRoutes must follow readCitizens, because it checks its indices against the special citizens.
// The other readers do not depend on each other.
void ClientConfigCompiler::readClientSettings(ClientConfigData& data, const IniValues& ini)
{
    readAssets(data, ini);
    readCitizens(data, ini);
    readRoutes(data, ini);
    readRoads(data, ini);
    readVideos(data, ini);
    readColors(data, ini);
}

// Sections are named by building key and variant, such as the key followed by "_0" and "_1".
// Existing variants of each type are replaced.
void ClientConfigCompiler::readAnimations(ClientConfigData& data, const IniValues& ini)
{
    for (std::size_t type = 0; type < ClientConfigData::kBuildingTypes; ++type) {
        auto& variants = data.buildingAnimations[type];
        variants.clear();
        for (int variant = 0;; ++variant) {
            const std::string section =
                IniValues::name("%s_%d", Shared::BuildingData::kBuildingKeys[type], variant);
            std::vector<WorkerAnimation> workers;
            forEachNumbered(ini, section.c_str(), "Anim%d", [&](const std::string& key) {
                workers.push_back(workerAnimation(ini, section.c_str(), key.c_str()));
            });
            // A section without "Anim0" yields no workers and ends the variants of this type. If
            // "_0" has two workers, "_1" has none and "_2" has one, only the first variant is
            // stored.
            if (workers.empty()) {
                break;
            }
            variants.push_back(std::move(workers));
        }
    }
}

void ClientConfigCompiler::readSubtitles(ClientConfigData& data, const IniValues& ini)
{
    data.tutorialSubtitles.clear();
    // Every tutorial gets a list, even an empty one, so that the position stays the tutorial
    // number. The rival lists below work the same way.
    for (std::uint32_t tutorial = 0; tutorial < kTutorialLists; ++tutorial) {
        data.tutorialSubtitles.push_back(subtitleList(ini, IniValues::name("Tutorial%02u", tutorial)));
    }
    data.introSubtitles = subtitleList(ini, "Intro");
    data.advisorTipSubtitles.assign(ClientConfigData::kAdvisorTips, Subtitle{});
    for (std::size_t tip = 0; tip < ClientConfigData::kAdvisorTips; ++tip) {
        const std::string key = IniValues::name("Subtitle%02zu", tip);
        // The tips are fixed slots, so a gap does not end the loop. Without this test, subtitle
        // would give a missing tip times of 1 instead of leaving the slot at its default.
        if (ini.has("AdvisorTip", key.c_str())) {
            data.advisorTipSubtitles[tip] = subtitle(ini, "AdvisorTip", key.c_str());
        }
    }
    data.rivalSubtitles.clear();
    for (std::uint32_t rival = 0; rival < kRivalLists; ++rival) {
        data.rivalSubtitles.push_back(subtitleList(ini, IniValues::name("Rival%02u", rival)));
    }
}

void ClientConfigCompiler::readCritters(ClientConfigData& data, const IniValues& ini)
{
    data.critters.clear();
    for (int d = 0; d < kMaxEntries; ++d) {
        const std::string key = IniValues::name("Critter%d", d);
        if (!ini.has("Critters", key.c_str())) {
            return;
        }
        const std::string value = ini.text("Critters", key.c_str(), "");
        std::vector<std::string_view> parts;
        std::string_view rest = value;
        // The parts are views into value, which has to outlive them. The text after the last comma
        // is added below even if it is empty, so "a,1," has three parts and its last number is 0.
        for (std::size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
            parts.push_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        parts.push_back(rest);
        // An entry with another number of parts is skipped, and reading goes on with the next key.
        // Only a missing key ends the list.
        if (parts.size() != 3) {
            continue;
        }
        CritterEntry critter;
        // Only the name needs trimming, as integerOf skips leading blanks and ignores what follows
        // the number.
        critter.name = Render::BaseParameter::internName(trimmed(parts[0]).c_str());
        const auto first = static_cast<std::uint32_t>(integerOf(std::string(parts[1])));
        const auto last = static_cast<std::uint32_t>(integerOf(std::string(parts[2])));
        // Packs both numbers into one value, first in the low 16 bits and last in the high 16
        // bits: 3 and 7 give 3 + 7 * 65536 = 458755. First has to stay below 65536, or its upper
        // bits mix with those of last.
        critter.value = first | (last << 16);
        data.critters.push_back(critter);
    }
}

} // namespace Client
