#include "client/OptionValues.h"

#include "core/IniDocument.h"
#include "platform/os/Utf.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "services/serialization/ErrorCodes.h"

#include <algorithm>
#include <cstdio>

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
constexpr const char* kRecentNameKey = "UNSH%02d";

struct AspectName {
    const char* text;
    std::int32_t value;
};
constexpr AspectName kAspectNames[] = {
    {"4:3", OptionValues::Aspect4x3}, {"16:9", OptionValues::Aspect16x9}, {"16:10", OptionValues::Aspect16x10}};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string recentNameKey(std::size_t index)
{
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
            field = static_cast<std::int32_t>(value);
        }
    }
    void flag(const char* key, bool& field)
    {
        std::uint32_t value = 0;
        if (number(key, value)) {
            field = value != 0;
        }
    }
    // An absent key reads as off.
    void flagOrOff(const char* key, bool& field)
    {
        std::uint32_t value = 0;
        number(key, value);
        field = value != 0;
    }
    // Kept in one byte, then at most 100.
    void volume(const char* key, std::uint8_t& field)
    {
        std::uint32_t value = 0;
        if (number(key, value)) {
            field = std::min(static_cast<std::uint8_t>(value & 0xFFu), OptionValues::kMaxVolume);
        }
    }
    // 0..1 afterwards, whether the key is there or not; what is no number reads as 0.
    void factor(const char* key, float& field)
    {
        float value = field;
        m_document.getFloatArray(m_section, key, &value, 1, field);
        field = value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
    }
    // Null when the key is absent.
    const char* text(const char* key)
    {
        return m_document.selectSection(m_section) ? m_document.currentSection()->getValue(key) : nullptr;
    }

private:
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
    if (count <= 1) {
        return {};
    }
    if (count > archive.remaining()) {
        archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                       "Client::OptionValues::readBinary", "text longer than the file");
        return {};
    }
    std::string bytes(count, '\0');
    archive.loadBinary(bytes.data(), static_cast<int>(count));
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

void writeBinaryText(Serialization::BinaryOutArchive& archive, const std::string& text)
{
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    archive.writeUInt32(count);
    if (count > 1) {
        archive.saveBinary(text.c_str(), static_cast<int>(count));
    }
}

std::u16string readBinaryWideText(Serialization::BinaryInArchive& archive)
{
    const std::uint32_t count = archive.loadScalar<std::uint32_t>();
    if (count <= 1) {
        return {};
    }
    if (count > archive.remaining() / 2) {
        archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                       "Client::OptionValues::readBinary", "name longer than the file");
        return {};
    }
    std::u16string text(count, u'\0');
    for (char16_t& unit : text) {
        unit = static_cast<char16_t>(archive.loadScalar<std::uint16_t>());
    }
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

void writeBinaryWideText(Serialization::BinaryOutArchive& archive, const std::u16string& text)
{
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    archive.writeUInt32(count);
    if (count > 1) {
        for (const char16_t unit : text) {
            archive.writeUInt16(static_cast<std::uint16_t>(unit));
        }
        archive.writeUInt16(0);
    }
}

bool readByte(Serialization::BinaryInArchive& archive) { return archive.loadScalar<std::uint8_t>() != 0; }

// The zero byte in front of texts.
void skipMark(Serialization::BinaryInArchive& archive) { archive.loadScalar<std::uint8_t>(); }

} // namespace

bool OptionValues::isLanguageName(std::string_view text)
{
    return text.size() >= 2 && text.size() <= 15 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
           });
}

void OptionValues::readIni(Core::IniDocument& document, bool fullRead)
{
    if (fullRead) {
        SectionReader ini(document, kVideo);
        ini.integer("WindowedWidth", video.windowedWidth);
        ini.integer("WindowedHeight", video.windowedHeight);
        ini.integer("WindowedRate", video.windowedRate);
        ini.integer("FullScreenWidth", video.fullScreenWidth);
        ini.integer("FullScreenHeight", video.fullScreenHeight);
        std::uint32_t rate = 0;
        video.fullScreenRate = ini.number("FullScreenRate", rate) ? static_cast<std::int32_t>(rate) : -1;
        ini.integer("ShaderPerformance", video.shaderPerformance);
        ini.flag("FullScreen", video.fullScreen);
        ini.flag("Particles", video.particles);
        ini.flag("PostEffects", video.postEffects);
        ini.flag("VSync", video.vsync);
        if (const char* aspect = ini.text("Aspect")) {
            for (const AspectName& name : kAspectNames) {
                if (equalsIgnoringCase(aspect, name.text)) {
                    video.aspect = name.value;
                }
            }
        }
    }
    if (fullRead) {
        SectionReader ini(document, kTownView);
        ini.factor("CitizenFactor", townView.citizenFactor);
        ini.factor("ObjectsFactor", townView.objectsFactor);
        ini.flag("Grass", townView.grass);
        ini.flag("Shadow", townView.shadow);
        ini.flag("CloudShadow", townView.cloudShadow);
        ini.integer("Details", townView.details);
    }
    {
        SectionReader ini(document, kSound);
        ini.flag("Sound", sound.sound);
        if (fullRead) {
            ini.integer("MovieTrack", sound.movieTrack);
            ini.integer("MovieTrackFallback", sound.movieTrackFallback);
        }
        ini.volume("MasterVolume", sound.masterVolume);
        ini.volume("MusicVolume", sound.musicVolume);
        ini.volume("AtmoVolume", sound.atmoVolume);
        ini.volume("EffectsVolume", sound.effectsVolume);
        ini.volume("SpeechVolume", sound.speechVolume);
        ini.volume("VoiceVolume", sound.voiceVolume);
        ini.volume("MicVolume", sound.micVolume);
        ini.flag("ConvoyLanded", sound.convoyLanded);
        ini.flag("ChronicleNew", sound.chronicleNew);
        ini.flag("MoneyAdd", sound.moneyAdd);
        ini.flag("MoneySub", sound.moneySub);
        ini.flag("VoiceFilter", sound.voiceFilter);
        ini.flag("VoiceVBR", sound.voiceVbr);
        std::uint32_t quality = 0;
        if (ini.number("VoiceQuality", quality)) {
            sound.voiceQuality = static_cast<std::int32_t>(std::min(quality, std::uint32_t(kMaxVoiceQuality)));
        }
        ini.integer("MicrophoneGain", sound.microphoneGain);
    }
    {
        SectionReader ini(document, kAdvisor);
        ini.integer("HintTown", advisor.hintTown);
        ini.integer("HintConvoy", advisor.hintConvoy);
    }
    if (fullRead) {
        SectionReader ini(document, kLanguage);
        // The language names a folder: anything else is ignored.
        if (const char* language = ini.text("Language"); language != nullptr && isLanguageName(language)) {
            game.language = language;
        }
    }
    {
        SectionReader ini(document, kGame);
        ini.flag("LockCamera", game.lockCamera);
        ini.flag("Tooltips", game.tooltips);
        ini.flag("EventVideos", game.eventVideosEnabled);
        ini.flag("AdvisorVideos", game.advisorVideosEnabled);
        ini.flag("PauseTrade", game.pauseTrade);
    }
    {
        SectionReader ini(document, kAutosave);
        ini.integer("Timer", game.autosaveTimer);
    }
    if (fullRead) {
        SectionReader ini(document, kNetwork);
        ini.flag("AllowPlayers", game.allowPlayers);
        if (const char* name = ini.text("Username")) {
            game.userName = name;
        }
        game.recentNames.clear();
        for (std::size_t index = 0; index < kMaxRecentNames; ++index) {
            const char* name = ini.text(recentNameKey(index).c_str());
            if (name == nullptr) {
                break;
            }
            game.recentNames.push_back(os::utf8ToUtf16(name).value_or(std::u16string()));
        }
        ini.flagOrOff("PublicGame", game.publicGame);
        ini.flagOrOff("VoiceChat", game.voiceChat);
        ini.flagOrOff("PushToTalk", game.pushToTalk);
        std::uint32_t type = 0;
        ini.number("GNType", type);
        game.networkType = static_cast<std::int32_t>(type != 0 ? GameNetworkType::Online : GameNetworkType::Lan);
        ini.integer("ChatDisplayTime", game.chatDisplayTime);
    }
}

void OptionValues::writeIni(Core::IniDocument& document) const
{
    {
        SectionWriter ini(document, kVideo);
        ini.integer("WindowedWidth", video.windowedWidth);
        ini.integer("WindowedHeight", video.windowedHeight);
        ini.integer("WindowedRate", video.windowedRate);
        ini.integer("FullScreenWidth", video.fullScreenWidth);
        ini.integer("FullScreenHeight", video.fullScreenHeight);
        ini.integer("FullScreenRate", video.fullScreenRate);
        ini.integer("ShaderPerformance", video.shaderPerformance);
        ini.flag("FullScreen", video.fullScreen);
        ini.flag("Particles", video.particles);
        ini.flag("PostEffects", video.postEffects);
        ini.flag("VSync", video.vsync);
        const auto name = std::find_if(std::begin(kAspectNames), std::end(kAspectNames),
                                       [this](const AspectName& entry) { return entry.value == video.aspect; });
        if (name != std::end(kAspectNames)) {
            ini.text("Aspect", name->text);
        } else {
            ini.integer("Aspect", video.aspect);
        }
    }
    {
        SectionWriter ini(document, kTownView);
        ini.factor("CitizenFactor", townView.citizenFactor);
        ini.factor("ObjectsFactor", townView.objectsFactor);
        ini.flag("Grass", townView.grass);
        ini.flag("Shadow", townView.shadow);
        ini.flag("CloudShadow", townView.cloudShadow);
        ini.integer("Details", townView.details);
    }
    {
        SectionWriter ini(document, kSound);
        ini.flag("Sound", sound.sound);
        ini.integer("MovieTrack", sound.movieTrack);
        ini.integer("MovieTrackFallback", sound.movieTrackFallback);
        ini.integer("MasterVolume", sound.masterVolume);
        ini.integer("MusicVolume", sound.musicVolume);
        ini.integer("AtmoVolume", sound.atmoVolume);
        ini.integer("EffectsVolume", sound.effectsVolume);
        ini.integer("SpeechVolume", sound.speechVolume);
        ini.integer("VoiceVolume", sound.voiceVolume);
        ini.integer("MicVolume", sound.micVolume);
        ini.flag("ConvoyLanded", sound.convoyLanded);
        ini.flag("ChronicleNew", sound.chronicleNew);
        ini.flag("MoneyAdd", sound.moneyAdd);
        ini.flag("MoneySub", sound.moneySub);
        ini.flag("VoiceFilter", sound.voiceFilter);
        ini.flag("VoiceVBR", sound.voiceVbr);
        ini.integer("VoiceQuality", sound.voiceQuality);
        ini.integer("MicrophoneGain", sound.microphoneGain);
    }
    {
        SectionWriter ini(document, kAdvisor);
        ini.integer("HintTown", advisor.hintTown);
        ini.integer("HintConvoy", advisor.hintConvoy);
    }
    {
        SectionWriter ini(document, kLanguage);
        ini.text("Language", game.language);
    }
    {
        SectionWriter ini(document, kGame);
        ini.flag("LockCamera", game.lockCamera);
        ini.flag("Tooltips", game.tooltips);
        ini.flag("EventVideos", game.eventVideosEnabled);
        ini.flag("AdvisorVideos", game.advisorVideosEnabled);
        ini.flag("PauseTrade", game.pauseTrade);
    }
    {
        SectionWriter ini(document, kAutosave);
        ini.integer("Timer", game.autosaveTimer);
    }
    {
        SectionWriter ini(document, kNetwork);
        ini.flag("AllowPlayers", game.allowPlayers);
        ini.text("Username", game.userName);
        const std::size_t names = std::min(game.recentNames.size(), kMaxRecentNames);
        for (std::size_t index = 0; index < names; ++index) {
            ini.text(recentNameKey(index).c_str(), os::utf16ToUtf8(game.recentNames[index]));
        }
        ini.flag("PublicGame", game.publicGame);
        ini.flag("VoiceChat", game.voiceChat);
        ini.flag("PushToTalk", game.pushToTalk);
        ini.integer("GNType", game.networkType == static_cast<std::int32_t>(GameNetworkType::Online) ? 1 : 0);
        ini.integer("ChatDisplayTime", game.chatDisplayTime);
    }
}

void OptionValues::readBinary(Serialization::BinaryInArchive& archive)
{
    const std::uint8_t videoVersion = archive.loadScalar<std::uint8_t>();
    video.windowedWidth = archive.loadScalar<std::int32_t>();
    video.windowedHeight = archive.loadScalar<std::int32_t>();
    if (videoVersion >= 1) {
        video.windowedRate = archive.loadScalar<std::int32_t>();
    }
    video.fullScreenWidth = archive.loadScalar<std::int32_t>();
    video.fullScreenHeight = archive.loadScalar<std::int32_t>();
    if (videoVersion >= 1) {
        video.fullScreenRate = archive.loadScalar<std::int32_t>();
    }
    video.shaderPerformance = archive.loadScalar<std::int32_t>();
    video.fullScreen = readByte(archive);
    video.particles = readByte(archive);
    video.aspect = archive.loadScalar<std::int32_t>();
    if (videoVersion >= 2) {
        video.postEffects = readByte(archive);
    }
    if (videoVersion >= 3) {
        video.vsync = readByte(archive);
    }

    const std::uint8_t soundVersion = archive.loadScalar<std::uint8_t>();
    sound.sound = readByte(archive);
    sound.masterVolume = archive.loadScalar<std::uint8_t>();
    sound.musicVolume = archive.loadScalar<std::uint8_t>();
    sound.atmoVolume = archive.loadScalar<std::uint8_t>();
    sound.effectsVolume = archive.loadScalar<std::uint8_t>();
    sound.speechVolume = archive.loadScalar<std::uint8_t>();
    if (soundVersion >= 3) {
        sound.voiceVolume = archive.loadScalar<std::uint8_t>();
        sound.micVolume = archive.loadScalar<std::uint8_t>();
    }
    sound.convoyLanded = readByte(archive);
    sound.chronicleNew = readByte(archive);
    if (soundVersion >= 2) {
        sound.moneyAdd = readByte(archive);
        sound.moneySub = readByte(archive);
    }
    sound.movieTrack = archive.loadScalar<std::int32_t>();
    sound.movieTrackFallback = archive.loadScalar<std::int32_t>();
    if (soundVersion >= 3) {
        sound.voiceFilter = readByte(archive);
        sound.voiceVbr = readByte(archive);
        sound.voiceQuality = archive.loadScalar<std::int32_t>();
        sound.microphoneGain = archive.loadScalar<std::int32_t>();
    }

    const std::uint8_t townViewVersion = archive.loadScalar<std::uint8_t>();
    townView.shadow = readByte(archive);
    townView.grass = readByte(archive);
    townView.objectsFactor = archive.loadScalar<float>();
    townView.citizenFactor = archive.loadScalar<float>();
    townView.details = archive.loadScalar<std::int32_t>();
    if (townViewVersion >= 1) {
        townView.cloudShadow = readByte(archive);
    }

    archive.loadScalar<std::uint8_t>(); // the advisor version: 1 is the only one
    advisor.hintConvoy = archive.loadScalar<std::int32_t>();
    advisor.hintTown = archive.loadScalar<std::int32_t>();

    skipMark(archive);
    readBinaryText(archive);

    const std::uint8_t gameVersion = archive.loadScalar<std::uint8_t>();
    game.lockCamera = readByte(archive);
    game.tooltips = readByte(archive);
    game.eventVideosEnabled = readByte(archive);
    game.advisorVideosEnabled = readByte(archive);
    if (gameVersion >= 1) {
        game.autosaveTimer = archive.loadScalar<std::int32_t>();
    }
    if (gameVersion >= 2) {
        skipMark(archive);
        game.language = readBinaryText(archive);
    }
    if (gameVersion >= 3) {
        game.pauseTrade = readByte(archive);
    }
    if (gameVersion >= 4) {
        game.allowPlayers = readByte(archive);
    }
    if (gameVersion >= 5) {
        skipMark(archive);
        game.userName = readBinaryText(archive);
    }
    if (gameVersion >= 6) {
        skipMark(archive);
        // Each name takes at least its mark and its length.
        const std::uint32_t count = archive.loadScalar<std::uint32_t>();
        if (count > archive.remaining() / 5) {
            archive.refuse(Serialization::LoadError::CountTooLarge, Serialization::kSerializationErrorCode,
                           "Client::OptionValues::readBinary", "more names than the file holds");
        }
        game.recentNames.clear();
        for (std::uint32_t index = 0; index < count && !archive.failed(); ++index) {
            skipMark(archive);
            std::u16string name = readBinaryWideText(archive);
            if (game.recentNames.size() < kMaxRecentNames) {
                game.recentNames.push_back(std::move(name));
            }
        }
    }
    if (gameVersion >= 7) {
        game.publicGame = readByte(archive);
        game.voiceChat = readByte(archive);
        game.pushToTalk = readByte(archive);
    }
    if (gameVersion >= 8) {
        game.networkType = archive.loadScalar<std::int32_t>();
    }
    if (gameVersion >= 9) {
        game.chatDisplayTime = archive.loadScalar<std::int32_t>();
    }
}

void OptionValues::writeBinary(Serialization::BinaryOutArchive& archive) const
{
    archive.writeUInt8(kVideoVersion);
    archive.writeInt32(video.windowedWidth);
    archive.writeInt32(video.windowedHeight);
    archive.writeInt32(video.windowedRate);
    archive.writeInt32(video.fullScreenWidth);
    archive.writeInt32(video.fullScreenHeight);
    archive.writeInt32(video.fullScreenRate);
    archive.writeInt32(video.shaderPerformance);
    archive.writeUInt8(video.fullScreen ? 1 : 0);
    archive.writeUInt8(video.particles ? 1 : 0);
    archive.writeInt32(video.aspect);
    archive.writeUInt8(video.postEffects ? 1 : 0);
    archive.writeUInt8(video.vsync ? 1 : 0);

    archive.writeUInt8(kSoundVersion);
    archive.writeUInt8(sound.sound ? 1 : 0);
    for (const std::uint8_t volume : {sound.masterVolume, sound.musicVolume, sound.atmoVolume, sound.effectsVolume,
                                      sound.speechVolume, sound.voiceVolume, sound.micVolume}) {
        archive.writeUInt8(volume);
    }
    for (const bool notify : {sound.convoyLanded, sound.chronicleNew, sound.moneyAdd, sound.moneySub}) {
        archive.writeUInt8(notify ? 1 : 0);
    }
    archive.writeInt32(sound.movieTrack);
    archive.writeInt32(sound.movieTrackFallback);
    archive.writeUInt8(sound.voiceFilter ? 1 : 0);
    archive.writeUInt8(sound.voiceVbr ? 1 : 0);
    archive.writeInt32(sound.voiceQuality);
    archive.writeInt32(sound.microphoneGain);

    archive.writeUInt8(kTownViewVersion);
    archive.writeUInt8(townView.shadow ? 1 : 0);
    archive.writeUInt8(townView.grass ? 1 : 0);
    archive.writeFloat(townView.objectsFactor);
    archive.writeFloat(townView.citizenFactor);
    archive.writeInt32(townView.details);
    archive.writeUInt8(townView.cloudShadow ? 1 : 0);

    archive.writeUInt8(kAdvisorVersion);
    archive.writeInt32(advisor.hintConvoy);
    archive.writeInt32(advisor.hintTown);

    archive.writeUInt8(0);
    writeBinaryText(archive, kBinaryLanguage);

    archive.writeUInt8(kGameVersion);
    archive.writeUInt8(game.lockCamera ? 1 : 0);
    archive.writeUInt8(game.tooltips ? 1 : 0);
    archive.writeUInt8(game.eventVideosEnabled ? 1 : 0);
    archive.writeUInt8(game.advisorVideosEnabled ? 1 : 0);
    archive.writeInt32(game.autosaveTimer);
    archive.writeUInt8(0);
    writeBinaryText(archive, game.language);
    archive.writeUInt8(game.pauseTrade ? 1 : 0);
    archive.writeUInt8(game.allowPlayers ? 1 : 0);
    archive.writeUInt8(0);
    writeBinaryText(archive, game.userName);
    archive.writeUInt8(0);
    archive.writeUInt32(static_cast<std::uint32_t>(game.recentNames.size()));
    for (const std::u16string& name : game.recentNames) {
        archive.writeUInt8(0);
        writeBinaryWideText(archive, name);
    }
    archive.writeUInt8(game.publicGame ? 1 : 0);
    archive.writeUInt8(game.voiceChat ? 1 : 0);
    archive.writeUInt8(game.pushToTalk ? 1 : 0);
    archive.writeInt32(game.networkType);
    archive.writeInt32(game.chatDisplayTime);
}

} // namespace Client
