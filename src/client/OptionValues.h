#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Core {
class IniDocument;
}
namespace Serialization {
class BinaryInArchive;
class BinaryOutArchive;
} // namespace Serialization

namespace Client {

enum class GameNetworkType : std::int32_t { Lan = 0, Online = 1 };

// One block of the player's settings in five parts. The defaults are those of an empty block.
// The parts are read from and written to the options' INI text and the binary defaults file
// "/ini/options.dat" here, side by side.
struct OptionValues {
    static constexpr std::uint8_t kVideoVersion = 3;
    static constexpr std::uint8_t kSoundVersion = 3;
    static constexpr std::uint8_t kTownViewVersion = 1;
    static constexpr std::uint8_t kAdvisorVersion = 1;
    static constexpr std::uint8_t kGameVersion = 9;
    // Stands between the advisor and the game part of the binary file; read and ignored.
    static constexpr const char* kBinaryLanguage = "deDE";
    static constexpr std::size_t kMaxRecentNames = 10;
    static constexpr std::uint8_t kMaxVolume = 100;
    static constexpr std::int32_t kMaxVoiceQuality = 10;

    enum Aspect : std::int32_t { Aspect4x3 = 0, Aspect16x9 = 1, Aspect16x10 = 2 };

    struct Video {
        std::int32_t windowedWidth = 1024;
        std::int32_t windowedHeight = 768;
        std::int32_t windowedRate = -1;
        std::int32_t fullScreenWidth = 1280;
        std::int32_t fullScreenHeight = 720;
        std::int32_t fullScreenRate = -1;
        std::int32_t shaderPerformance = 4;
        bool fullScreen = true;
        bool particles = true;
        bool postEffects = true;
        std::int32_t aspect = Aspect4x3;
        bool vsync = true;

        bool operator==(const Video&) const = default;
    };

    struct Sound {
        bool sound = true;
        bool convoyLanded = true;
        bool chronicleNew = true;
        bool moneyAdd = true;
        bool moneySub = true;
        // 0..100 each.
        std::uint8_t masterVolume = 100;
        std::uint8_t musicVolume = 100;
        std::uint8_t atmoVolume = 100;
        std::uint8_t effectsVolume = 100;
        std::uint8_t speechVolume = 100;
        std::uint8_t voiceVolume = 100;
        std::uint8_t micVolume = 100;
        std::int32_t movieTrack = 0;
        std::int32_t movieTrackFallback = 0;
        bool voiceFilter = false;
        bool voiceVbr = false;
        std::int32_t voiceQuality = 4; // 0..10
        std::int32_t microphoneGain = 0;

        bool operator==(const Sound&) const = default;
    };

    struct TownView {
        bool shadow = true;
        bool grass = true;
        // -1 until a town-view section has been read, then 0..1.
        float objectsFactor = -1.0f;
        float citizenFactor = -1.0f;
        std::int32_t details = 5;
        bool cloudShadow = true;

        bool operator==(const TownView&) const = default;
    };

    struct Advisor {
        std::int32_t hintConvoy = 1;
        std::int32_t hintTown = 1;

        bool operator==(const Advisor&) const = default;
    };

    struct Game {
        bool lockCamera = false;
        bool tooltips = true;
        bool eventVideosEnabled = true;
        bool advisorVideosEnabled = true;
        std::int32_t autosaveTimer = 480;
        std::int32_t chatDisplayTime = 15;
        bool pauseTrade = true;
        bool allowPlayers = true;
        bool publicGame = false;
        bool voiceChat = true;
        bool pushToTalk = true;
        std::string userName;
        // Names a folder under "/ui/locale".
        std::string language = "deDE";
        // Newest first, at most kMaxRecentNames.
        std::vector<std::u16string> recentNames;
        std::int32_t networkType = static_cast<std::int32_t>(GameNetworkType::Lan);

        bool operator==(const Game&) const = default;
    };

    Video video;
    Sound sound;
    TownView townView;
    Advisor advisor;
    Game game;

    bool operator==(const OptionValues&) const = default;

    // Reads the sections of the INI text into the block; keys that are absent leave their
    // fields as they were unless the rules say otherwise. A partial read leaves out the
    // "Video", "TownView", "Language" and "Network" sections and the movie tracks.
    void readIni(Core::IniDocument& document, bool fullRead);
    // Adds every section and key of the block, in the order of the file.
    void writeIni(Core::IniDocument& document) const;

    // The five parts in the binary form, each behind its version; fields a part's version
    // does not have keep their values.
    void readBinary(Serialization::BinaryInArchive& archive);
    void writeBinary(Serialization::BinaryOutArchive& archive) const;

    // 2 to 15 ASCII letters: a language text that may name a folder.
    static bool isLanguageName(std::string_view text);
};

} // namespace Client
