/*
 * Moves one block of settings between memory and two stored forms, INI text and a versioned binary
 * stream. Both are driven by tables that pair a member pointer with a key name or with the part
 * version that brought it, and the type behind the pointer picks the encoding. Reading and writing
 * walk the same tables through eachSection and eachPart, so both directions keep one order. The
 * binary form carries no names, so the order of its tables is the file layout, while the INI form
 * finds values by section and key.
 */
#include "client/OptionValues.h"

#include "core/IniDocument.h"
#include "platform/os/Utf.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"

#include <algorithm>
#include <concepts>
#include <cstdio>
#include <span>
#include <type_traits>
#include <variant>

namespace Client {

namespace {

constexpr const char* kVideo = "Video";
constexpr const char* kTownView = "TownView";
constexpr const char* kSound = "Sound";
constexpr const char* kAdvisor = "Advisor";
constexpr const char* kLanguage = "Language";
constexpr const char* kGame = "Game";
constexpr const char* kAutosave = "Autosave";
constexpr const char* kNetwork = "Network";
// Also stands as the Key name of the recent names, but the list branches of readKey and writeKey
// build their keys with recentNameKey() and do not look at that name.
constexpr const char* kRecentNameKey = "UNSH%02d";

// Searched by text when reading and by value when writing, so neither column may hold a duplicate.
struct AspectName {
    const char* text;
    std::int32_t value;
};
constexpr AspectName kAspectNames[] = {
    {"4:3", OptionValues::Aspect4x3}, {"16:9", OptionValues::Aspect16x9}, {"16:10", OptionValues::Aspect16x10}};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Folds ASCII letters only, so the result does not depend on the locale; all other characters
    // must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first because std::equal takes its length from a alone and would run
    // past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string recentNameKey(std::size_t index)
{
    // Room for any int: 4 letters, up to 11 characters with a sign, and the terminator make 16.
    // Index 3 gives "UNSH03".
    char key[16];
    std::snprintf(key, sizeof(key), kRecentNameKey, static_cast<int>(index));
    return key;
}

// The keys of one section, read by the rules of the options file.
class SectionReader {
public:
    SectionReader(Core::IniDocument& document, const char* section) : m_document(document), m_section(section) {}

    // Unsigned with automatic base; false when the key is absent.
    bool number(const char* key, std::uint32_t& out)
    {
        return m_document.getUIntArray(m_section, key, &out, 1, 0);
    }
    void integer(const char* key, std::int32_t& field)
    {
        std::uint32_t value = 0;
        if (number(key, value)) {
            // The number arrives unsigned and the cast brings negative settings back: 0xFFFFFFFF
            // becomes -1.
            field = static_cast<std::int32_t>(value);
        }
    }
    void flag(const char* key, bool& field)
    {
        std::uint32_t value = 0;
        if (number(key, value)) {
            // Any nonzero number turns the flag on, so 2 reads like 1; an absent key keeps the
            // field.
            field = value != 0;
        }
    }
    // An absent key reads as off.
    void flagOrOff(const char* key, bool& field)
    {
        std::uint32_t value = 0;
        // The result is not tested, since the starting 0 already stands for an absent key. A flag
        // that defaults to true, such as voiceChat, therefore turns off when its key is missing.
        number(key, value);
        field = value != 0;
    }
    // Kept in one byte, then at most 100.
    void volume(const char* key, std::uint8_t& field)
    {
        std::uint32_t value = 0;
        if (number(key, value)) {
            // The mask comes before the limit, so large numbers wrap first: 200 becomes 100, but
            // 300 becomes 44.
            field = std::min(static_cast<std::uint8_t>(value & 0xFFu), OptionValues::kMaxVolume);
        }
    }
    // 0..1 afterwards, whether the key is there or not; what is no number reads as 0.
    void factor(const char* key, float& field)
    {
        float value = field;
        m_document.getFloatArray(m_section, key, &value, 1, field);
        // The comparison is written so that NaN fails it and lands on 0. A factor still at its
        // default of -1 also becomes 0 when the key is absent, so -1 does not survive a read.
        field = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    }
    // Null when the key is absent.
    const char* text(const char* key)
    {
        // The section has to be selected before currentSection() is asked for it; a section that
        // cannot be selected counts as an absent key.
        return m_document.selectSection(m_section) ? m_document.currentSection()->getValue(key) : nullptr;
    }

private:
    // Neither the document nor the section name is owned; both must outlive the reader, which
    // lives for one section of readIni.
    Core::IniDocument& m_document;
    const char* m_section;
};

// The keys of one section in the order they are added.
class SectionWriter {
public:
    SectionWriter(Core::IniDocument& document, const char* section) : m_document(document), m_section(section) {}

    void integer(const char* key, std::int32_t value) { m_document.setInt(m_section, key, value); }
    void flag(const char* key, bool value) { m_document.setInt(m_section, key, value ? 1 : 0); }
    void factor(const char* key, float value)
    {
        char text[64];
        // Writes six decimals, so 0.5 becomes "0.500000". The longest finite float needs 39
        // digits, a point, six decimals, a sign and the terminator, 48 characters, and fits the
        // buffer.
        std::snprintf(text, sizeof(text), "%0f", static_cast<double>(value));
        m_document.setValue(m_section, key, text);
    }
    void text(const char* key, const std::string& value) { m_document.setValue(m_section, key, value.c_str()); }

private:
    Core::IniDocument& m_document;
    const char* m_section;
};

// Text in the binary file: a u32 of the length with its terminator, then, unless empty, the
// bytes with the terminator.
std::string readBinaryText(Serialization::BinaryInArchive& archive)
{
    const std::uint32_t count = archive.loadScalar<std::uint32_t>();
    // A count of 1 is the terminator of an empty text, which the writer leaves out, so nothing
    // more may be consumed here.
    if (count <= 1) {
        return {};
    }
    // Checked before the string is allocated, so a damaged length cannot ask for more memory than
    // the file has bytes left.
    if (count > archive.remaining()) {
        archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                       "Client::OptionValues::readBinary", "text longer than the file");
        return {};
    }
    std::string bytes(count, '\0');
    archive.loadBinary(bytes.data(), static_cast<int>(count));
    // Cuts the terminator that was read along with the text, and anything behind an earlier zero:
    // "abc" arrives as 4 bytes and ends with size 3. The string's own terminator bounds the search
    // even if the file held none.
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

void writeBinaryText(Serialization::BinaryOutArchive& archive, const std::string& text)
{
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    archive.writeUInt32(count);
    // The length goes out even for an empty text, as 1 with no bytes behind it; readBinaryText
    // relies on that. "abc" is written as 4 and then four bytes.
    if (count > 1) {
        archive.saveBinary(text.c_str(), static_cast<int>(count));
    }
}

// Like readBinaryText, but the count is in 16-bit units, again with the terminator included.
std::u16string readBinaryWideText(Serialization::BinaryInArchive& archive)
{
    const std::uint32_t count = archive.loadScalar<std::uint32_t>();
    if (count <= 1) {
        return {};
    }
    // Dividing what remains avoids the overflow that doubling a large 32-bit count could cause.
    if (count > archive.remaining() / 2) {
        archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                       "Client::OptionValues::readBinary", "name longer than the file");
        return {};
    }
    std::u16string text(count, u'\0');
    for (char16_t& unit : text) {
        unit = static_cast<char16_t>(archive.loadScalar<std::uint16_t>());
    }
    // Drops the terminator, so the size matches the text that was written.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

void writeBinaryWideText(Serialization::BinaryOutArchive& archive, const std::u16string& text)
{
    // Counts units, not bytes: a name of two units is written as 3, then two units and the zero,
    // 10 bytes with the length.
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    archive.writeUInt32(count);
    if (count > 1) {
        for (const char16_t unit : text) {
            archive.writeUInt16(static_cast<std::uint16_t>(unit));
        }
        // The loop runs over the text without its terminator, but the count includes it, so it has
        // to be written separately.
        archive.writeUInt16(0);
    }
}

// The zero byte in front of texts.
void skipMark(Serialization::BinaryInArchive& archive) { archive.loadScalar<std::uint8_t>(); }

// A member of one part of the block. Its type says how it is kept: a number, a flag, a volume
// byte, a factor, a text, the list of recent names.
template <class Part>
using Field = std::variant<std::int32_t Part::*, bool Part::*, std::uint8_t Part::*, float Part::*,
                           std::string Part::*, std::vector<std::u16string> Part::*>;

// How a key's text differs from what its member's type says.
enum class Rule : std::uint8_t {
    // For a number, a flag or a text this means that an absent key keeps the field.
    Plain,
    OffWhenAbsent,  // a flag whose absent key reads as off
    NoneWhenAbsent, // a number whose absent key reads as -1
    Quality,        // a number of at most kMaxVoiceQuality
    Aspect,         // a number written as its aspect name where it has one
    Language,       // a text read only when it may name a folder
    NetworkType,    // a number kept as 1 for online and 0 for anything else
};

// One row of the INI tables, used for both directions. The member's type selects the branch in
// readKey and writeKey, and the rule only adjusts it; a rule that does not belong to the type is
// ignored there.
template <class Part>
struct Key {
    const char* name; // the pattern of the numbered keys for the recent names
    Field<Part> field;
    Rule rule = Rule::Plain;
    bool fullOnly = false; // a partial read leaves it
};

using Video = OptionValues::Video;
using Sound = OptionValues::Sound;
using TownView = OptionValues::TownView;
using Advisor = OptionValues::Advisor;
using Game = OptionValues::Game;

// Row order decides the order in which keys are added to the document. It is independent of the
// binary order in kVideoStored, so rows can move here without affecting the binary file.
constexpr Key<Video> kVideoKeys[] = {
    {"WindowedWidth", &Video::windowedWidth},
    {"WindowedHeight", &Video::windowedHeight},
    {"WindowedRate", &Video::windowedRate},
    {"FullScreenWidth", &Video::fullScreenWidth},
    {"FullScreenHeight", &Video::fullScreenHeight},
    {"FullScreenRate", &Video::fullScreenRate, Rule::NoneWhenAbsent},
    {"ShaderPerformance", &Video::shaderPerformance},
    {"FullScreen", &Video::fullScreen},
    {"Particles", &Video::particles},
    {"PostEffects", &Video::postEffects},
    {"VSync", &Video::vsync},
    {"Aspect", &Video::aspect, Rule::Aspect},
};
constexpr Key<TownView> kTownViewKeys[] = {
    {"CitizenFactor", &TownView::citizenFactor},
    {"ObjectsFactor", &TownView::objectsFactor},
    {"Grass", &TownView::grass},
    {"Shadow", &TownView::shadow},
    {"CloudShadow", &TownView::cloudShadow},
    {"Details", &TownView::details},
};
// The two movie tracks are the only rows marked fullOnly. Their section is not, so a partial read
// still takes the volumes and flags around them.
constexpr Key<Sound> kSoundKeys[] = {
    {"Sound", &Sound::sound},
    {"MovieTrack", &Sound::movieTrack, Rule::Plain, true},
    {"MovieTrackFallback", &Sound::movieTrackFallback, Rule::Plain, true},
    {"MasterVolume", &Sound::masterVolume},
    {"MusicVolume", &Sound::musicVolume},
    {"AtmoVolume", &Sound::atmoVolume},
    {"EffectsVolume", &Sound::effectsVolume},
    {"SpeechVolume", &Sound::speechVolume},
    {"VoiceVolume", &Sound::voiceVolume},
    {"MicVolume", &Sound::micVolume},
    {"ConvoyLanded", &Sound::convoyLanded},
    {"ChronicleNew", &Sound::chronicleNew},
    {"MoneyAdd", &Sound::moneyAdd},
    {"MoneySub", &Sound::moneySub},
    {"VoiceFilter", &Sound::voiceFilter},
    {"VoiceVBR", &Sound::voiceVbr},
    {"VoiceQuality", &Sound::voiceQuality, Rule::Quality},
    {"MicrophoneGain", &Sound::microphoneGain},
};
constexpr Key<Advisor> kAdvisorKeys[] = {{"HintTown", &Advisor::hintTown}, {"HintConvoy", &Advisor::hintConvoy}};
// The language is a field of the Game part but has a section of its own, which lets a partial read
// skip it while it reads the other game keys.
constexpr Key<Game> kLanguageKeys[] = {{"Language", &Game::language, Rule::Language}};
constexpr Key<Game> kGameKeys[] = {
    {"LockCamera", &Game::lockCamera},
    {"Tooltips", &Game::tooltips},
    {"EventVideos", &Game::eventVideosEnabled},
    {"AdvisorVideos", &Game::advisorVideosEnabled},
    {"PauseTrade", &Game::pauseTrade},
};
constexpr Key<Game> kAutosaveKeys[] = {{"Timer", &Game::autosaveTimer}};
constexpr Key<Game> kNetworkKeys[] = {
    {"AllowPlayers", &Game::allowPlayers},
    {"Username", &Game::userName},
    {kRecentNameKey, &Game::recentNames},
    {"PublicGame", &Game::publicGame, Rule::OffWhenAbsent},
    {"VoiceChat", &Game::voiceChat, Rule::OffWhenAbsent},
    {"PushToTalk", &Game::pushToTalk, Rule::OffWhenAbsent},
    {"GNType", &Game::networkType, Rule::NetworkType},
    {"ChatDisplayTime", &Game::chatDisplayTime},
};

// The sections of the options' text in the order of the file: visit(section, fullOnly, part,
// keys), where a section marked fullOnly is left by a partial read.
template <class Values, class Visit>
void eachSection(Values& values, Visit&& visit)
{
    visit(kVideo, true, values.video, std::span(kVideoKeys));
    visit(kTownView, true, values.townView, std::span(kTownViewKeys));
    visit(kSound, false, values.sound, std::span(kSoundKeys));
    visit(kAdvisor, false, values.advisor, std::span(kAdvisorKeys));
    // From here on four sections fill the one Game part. A partial read thus changes some of its
    // fields and leaves others: tooltips is read, while language and userName keep their values.
    visit(kLanguage, true, values.game, std::span(kLanguageKeys));
    visit(kGame, false, values.game, std::span(kGameKeys));
    visit(kAutosave, false, values.game, std::span(kAutosaveKeys));
    visit(kNetwork, true, values.game, std::span(kNetworkKeys));
}

void readNumber(SectionReader& ini, const char* key, Rule rule, std::int32_t& field)
{
    std::uint32_t value = 0;
    switch (rule) {
    case Rule::NoneWhenAbsent:
        // Unlike the default case, this overwrites the field when the key is missing, so an older
        // full-screen rate does not linger.
        field = ini.number(key, value) ? static_cast<std::int32_t>(value) : -1;
        break;
    case Rule::Quality:
        if (ini.number(key, value)) {
            // The limit is applied while the value is still unsigned, so a huge number ends at 10
            // rather than turning negative in the cast: 12 and 0xFFFFFFFF both give 10.
            field = static_cast<std::int32_t>(std::min(value, std::uint32_t(OptionValues::kMaxVoiceQuality)));
        }
        break;
    case Rule::Aspect:
        if (const char* aspect = ini.text(key)) {
            // A text that matches no name leaves the aspect as it was.
            for (const AspectName& name : kAspectNames) {
                if (equalsIgnoringCase(aspect, name.text)) {
                    field = name.value;
                }
            }
        }
        break;
    case Rule::NetworkType:
        // The result is not needed: an absent key leaves 0, which selects Lan, and any nonzero
        // number selects Online.
        ini.number(key, value);
        field = static_cast<std::int32_t>(value != 0 ? GameNetworkType::Online : GameNetworkType::Lan);
        break;
    default:
        ini.integer(key, field);
        break;
    }
}

template <class Part>
void readKey(SectionReader& ini, const Key<Part>& key, Part& part)
{
    std::visit(
        [&](auto member) {
            // The visit hands over a pointer to a member of exactly one type, so each if constexpr
            // branch is compiled only for the type it handles. The last branch is the one for the
            // list of names.
            auto& field = part.*member;
            using T = std::remove_reference_t<decltype(field)>;
            if constexpr (std::same_as<T, std::int32_t>) {
                readNumber(ini, key.name, key.rule, field);
            } else if constexpr (std::same_as<T, bool>) {
                if (key.rule == Rule::OffWhenAbsent) {
                    ini.flagOrOff(key.name, field);
                } else {
                    ini.flag(key.name, field);
                }
            } else if constexpr (std::same_as<T, std::uint8_t>) {
                ini.volume(key.name, field);
            } else if constexpr (std::same_as<T, float>) {
                ini.factor(key.name, field);
            } else if constexpr (std::same_as<T, std::string>) {
                // The language names a folder: anything else is ignored.
                const char* text = ini.text(key.name);
                // The null test must come first, because an absent key would otherwise reach
                // isLanguageName() as a null text.
                if (text != nullptr && (key.rule != Rule::Language || OptionValues::isLanguageName(text))) {
                    field = text;
                }
            } else {
                // The list is replaced, not extended, so reading twice does not double the names
                // and a section without such keys empties it.
                field.clear();
                for (std::size_t index = 0; index < OptionValues::kMaxRecentNames; ++index) {
                    const char* name = ini.text(recentNameKey(index).c_str());
                    if (name == nullptr) {
                        // The first missing number ends the list: with UNSH00, UNSH01 and UNSH03
                        // present, only two names are read.
                        break;
                    }
                    // Text that cannot be converted becomes an empty name instead of being
                    // dropped, so the names behind it keep their positions.
                    field.push_back(os::utf8ToUtf16(name).value_or(std::u16string()));
                }
            }
        },
        key.field);
}

void writeNumber(SectionWriter& ini, const char* key, Rule rule, std::int32_t field)
{
    // A value with a name is written as that name, so 1 becomes "16:9"; a value outside the table
    // falls through and is written as a number.
    if (rule == Rule::Aspect) {
        const auto name = std::find_if(std::begin(kAspectNames), std::end(kAspectNames),
                                       [field](const AspectName& entry) { return entry.value == field; });
        if (name != std::end(kAspectNames)) {
            ini.text(key, name->text);
            return;
        }
    }
    if (rule == Rule::NetworkType) {
        // Changes only the local copy of the parameter, so saving does not alter the block.
        field = field == static_cast<std::int32_t>(GameNetworkType::Online) ? 1 : 0;
    }
    ini.integer(key, field);
}

template <class Part>
void writeKey(SectionWriter& ini, const Key<Part>& key, const Part& part)
{
    std::visit(
        [&](auto member) {
            const auto& field = part.*member;
            using T = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::same_as<T, std::int32_t>) {
                writeNumber(ini, key.name, key.rule, field);
            } else if constexpr (std::same_as<T, bool>) {
                ini.flag(key.name, field);
            } else if constexpr (std::same_as<T, std::uint8_t>) {
                // The byte widens to an int here and is written as a decimal number.
                ini.integer(key.name, field);
            } else if constexpr (std::same_as<T, float>) {
                ini.factor(key.name, field);
            } else if constexpr (std::same_as<T, std::string>) {
                ini.text(key.name, field);
            } else {
                // Applies the same limit as the reader, which looks no further than UNSH09.
                const std::size_t names = std::min(field.size(), OptionValues::kMaxRecentNames);
                for (std::size_t index = 0; index < names; ++index) {
                    ini.text(recentNameKey(index).c_str(), os::utf16ToUtf8(field[index]));
                }
            }
        },
        key.field);
}

// A member of a binary part and the part version that brought it.
template <class Part>
struct Stored {
    // The member is read when the file's part version is at least this. A new member needs the
    // raised version constant of its part here, or files written before it would be read as if
    // they contained it.
    std::uint8_t since;
    Field<Part> field;
};

// Rows must not be reordered, since the stream has no keys to find a member by. With a version
// byte of 1, ten of the twelve members are read, and postEffects and vsync keep their values.
constexpr Stored<Video> kVideoStored[] = {
    {0, &Video::windowedWidth},
    {0, &Video::windowedHeight},
    {1, &Video::windowedRate},
    {0, &Video::fullScreenWidth},
    {0, &Video::fullScreenHeight},
    {1, &Video::fullScreenRate},
    {0, &Video::shaderPerformance},
    {0, &Video::fullScreen},
    {0, &Video::particles},
    {0, &Video::aspect},
    {2, &Video::postEffects},
    {3, &Video::vsync},
};
// Later members stand between older ones, so an old file is read by skipping rows, not by stopping
// early: version 2 passes over the six rows marked 3 and still reads the movie tracks behind the
// first two of them.
constexpr Stored<Sound> kSoundStored[] = {
    {0, &Sound::sound},
    {0, &Sound::masterVolume},
    {0, &Sound::musicVolume},
    {0, &Sound::atmoVolume},
    {0, &Sound::effectsVolume},
    {0, &Sound::speechVolume},
    {3, &Sound::voiceVolume},
    {3, &Sound::micVolume},
    {0, &Sound::convoyLanded},
    {0, &Sound::chronicleNew},
    {2, &Sound::moneyAdd},
    {2, &Sound::moneySub},
    {0, &Sound::movieTrack},
    {0, &Sound::movieTrackFallback},
    {3, &Sound::voiceFilter},
    {3, &Sound::voiceVbr},
    {3, &Sound::voiceQuality},
    {3, &Sound::microphoneGain},
};
constexpr Stored<TownView> kTownViewStored[] = {
    {0, &TownView::shadow},
    {0, &TownView::grass},
    {0, &TownView::objectsFactor},
    {0, &TownView::citizenFactor},
    {0, &TownView::details},
    {1, &TownView::cloudShadow},
};
// Version 1 is the only one.
constexpr Stored<Advisor> kAdvisorStored[] = {{0, &Advisor::hintConvoy}, {0, &Advisor::hintTown}};
// Here the language is a real setting, present from version 2 on; the language text in front of
// this part is a separate, unused value.
constexpr Stored<Game> kGameStored[] = {
    {0, &Game::lockCamera},
    {0, &Game::tooltips},
    {0, &Game::eventVideosEnabled},
    {0, &Game::advisorVideosEnabled},
    {1, &Game::autosaveTimer},
    {2, &Game::language},
    {3, &Game::pauseTrade},
    {4, &Game::allowPlayers},
    {5, &Game::userName},
    {6, &Game::recentNames},
    {7, &Game::publicGame},
    {7, &Game::voiceChat},
    {7, &Game::pushToTalk},
    {8, &Game::networkType},
    {9, &Game::chatDisplayTime},
};

// The binary file in its order: visit(version, part, members) for each part behind its
// version byte, and between the advisor and the game part the language text (language()).
template <class Values, class Visit, class Language>
void eachPart(Values& values, Visit&& visit, Language&& language)
{
    // The version passed along is the one to write. The reader ignores it and goes by the byte in
    // the file.
    visit(OptionValues::kVideoVersion, values.video, std::span(kVideoStored));
    visit(OptionValues::kSoundVersion, values.sound, std::span(kSoundStored));
    visit(OptionValues::kTownViewVersion, values.townView, std::span(kTownViewStored));
    visit(OptionValues::kAdvisorVersion, values.advisor, std::span(kAdvisorStored));
    // Has to be called at this point in both directions, or the Game part would start at the wrong
    // byte.
    language();
    visit(OptionValues::kGameVersion, values.game, std::span(kGameStored));
}

// Numbers in their own width, flags in a byte, texts and the list behind a zero byte.
template <class Part>
void readStored(Serialization::BinaryInArchive& archive, const Field<Part>& stored, Part& part)
{
    std::visit(
        [&](auto member) {
            auto& field = part.*member;
            using T = std::remove_reference_t<decltype(field)>;
            if constexpr (std::same_as<T, bool>) {
                field = archive.loadScalar<std::uint8_t>() != 0;
            } else if constexpr (std::same_as<T, std::string>) {
                // The mark has to be consumed before the length, or the zero byte would be taken
                // as the length's first byte.
                skipMark(archive);
                field = readBinaryText(archive);
            } else if constexpr (std::same_as<T, std::vector<std::u16string>>) {
                skipMark(archive);
                // Each name takes at least its mark and its length.
                const std::uint32_t count = archive.loadScalar<std::uint32_t>();
                // Five bytes are one for the mark and four for the length, the size of an empty
                // name. With 20 bytes left, at most 4 names can follow.
                if (count > archive.remaining() / 5) {
                    archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                                   "Client::OptionValues::readBinary", "more names than the file holds");
                }
                field.clear();
                // Testing failed() each time keeps a broken archive from being asked for the
                // remaining names.
                for (std::uint32_t index = 0; index < count && !archive.failed(); ++index) {
                    skipMark(archive);
                    std::u16string name = readBinaryWideText(archive);
                    // Names beyond the tenth are still read from the archive and then dropped,
                    // because the members behind the list start only after the last name.
                    if (field.size() < OptionValues::kMaxRecentNames) {
                        field.push_back(std::move(name));
                    }
                }
            } else {
                field = archive.loadScalar<T>();
            }
        },
        stored);
}

template <class Part>
void writeStored(Serialization::BinaryOutArchive& archive, const Field<Part>& stored, const Part& part)
{
    std::visit(
        [&](auto member) {
            const auto& field = part.*member;
            using T = std::remove_cvref_t<decltype(field)>;
            if constexpr (std::same_as<T, bool>) {
                // Normalised to 0 or 1; the reader takes any nonzero byte as true.
                archive.writeUInt8(field ? 1 : 0);
            } else if constexpr (std::same_as<T, std::string>) {
                archive.writeUInt8(0);
                writeBinaryText(archive, field);
            } else if constexpr (std::same_as<T, std::vector<std::u16string>>) {
                archive.writeUInt8(0);
                archive.writeUInt32(static_cast<std::uint32_t>(field.size()));
                for (const std::u16string& name : field) {
                    archive.writeUInt8(0);
                    writeBinaryWideText(archive, name);
                }
            } else {
                // Numbers, volume bytes and factors end up here, and the member's type sets the
                // width, so changing that type changes the file layout.
                archive.saveScalar(field);
            }
        },
        stored);
}

} // namespace

bool OptionValues::isLanguageName(std::string_view text)
{
    // Letters alone rule out dots, separators and digits, so the text stays a single folder name:
    // "deDE" passes, "de_DE" and "d" do not.
    return text.size() >= 2 && text.size() <= 15 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

void OptionValues::readIni(Core::IniDocument& document, bool fullRead)
{
    eachSection(*this, [&](const char* section, bool fullOnly, auto& part, auto keys) {
        // Returning before the reader is created leaves all fields of the section untouched,
        // including those whose rule would otherwise reset them when the key is absent.
        if (fullOnly && !fullRead) {
            return;
        }
        SectionReader ini(document, section);
        for (const auto& key : keys) {
            // The second filter works on single keys, for sections that a partial read does enter.
            if (fullRead || !key.fullOnly) {
                readKey(ini, key, part);
            }
        }
    });
}

void OptionValues::writeIni(Core::IniDocument& document) const
{
    // The fullOnly mark is left unnamed because it concerns reading only; writing puts out every
    // section and key.
    eachSection(*this, [&](const char* section, bool, const auto& part, auto keys) {
        SectionWriter ini(document, section);
        for (const auto& key : keys) {
            writeKey(ini, key, part);
        }
    });
}

void OptionValues::readBinary(Serialization::BinaryInArchive& archive)
{
    eachPart(
        *this,
        [&](std::uint8_t, auto& part, auto members) {
            // Each part has its own version byte, so one part can grow without changing how the
            // others are read.
            const std::uint8_t version = archive.loadScalar<std::uint8_t>();
            for (const auto& member : members) {
                // A member newer than the file takes no bytes from the archive and keeps its
                // value, so defaults or earlier settings show through.
                if (version >= member.since) {
                    readStored(archive, member.field, part);
                }
            }
        },
        [&] {
            // The mark and the text are read only to move past them; the result is dropped and
            // game.language is not touched.
            skipMark(archive);
            readBinaryText(archive);
        });
}

void OptionValues::writeBinary(Serialization::BinaryOutArchive& archive) const
{
    eachPart(
        *this,
        [&](std::uint8_t version, const auto& part, auto members) {
            // All rows are written whatever their since value, so the version given here must be
            // no lower than the highest one in the part's table.
            archive.writeUInt8(version);
            for (const auto& member : members) {
                writeStored(archive, member.field, part);
            }
        },
        [&] {
            archive.writeUInt8(0);
            // Writes the constant, not the player's language. With the mark, the length 5 and the
            // five characters, this takes 10 bytes.
            writeBinaryText(archive, kBinaryLanguage);
        });
}

} // namespace Client
