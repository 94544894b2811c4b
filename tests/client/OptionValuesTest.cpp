/*
 * Checks how a block of options is stored in two forms, a versioned binary one and an INI text.
 * Small helpers turn a block into either form and back, and the tests compare the result with
 * exact bytes, text or a whole expected block. One filled sample serves both round trips, so a
 * field that a writer or reader leaves out shows up as a difference. The other tests fix what
 * becomes of older binary data, of odd or missing text values and of a read that is not full.
 */
#include "client/OptionValues.h"
#include "core/IniDocument.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "services/serialization/Archives/Binary/BinaryInArchive.h"
#include "services/serialization/Archives/Binary/BinaryOutArchive.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Client::OptionValues;
using TestSupport::Bytes;

std::vector<std::uint8_t> binaryOf(const OptionValues& values)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    Serialization::BinaryOutArchive archive(stream);
    values.writeBinary(archive);
    archive.finish();
    return bytes;
}

// Also checks that the input is used up: a reader that takes a field too few leaves bytes over,
// and one that takes too many runs past the end. EXPECT is used because ASSERT needs a function
// that returns void.
OptionValues fromBinary(const std::vector<std::uint8_t>& bytes)
{
    OptionValues values;
    kit::MemoryStreamReader stream(bytes.data(), bytes.size());
    Serialization::BinaryInArchive archive(stream);
    values.readBinary(archive);
    EXPECT_FALSE(archive.failed());
    EXPECT_EQ(archive.remaining(), 0u);
    return values;
}

// The block passed as values is what the fields hold before the read, which lets a test tell a key
// that leaves its field alone from one that resets it.
OptionValues fromIni(const std::string& text, bool fullRead = true, OptionValues values = {})
{
    Core::IniDocument document;
    document.parse(text.size(), text.data());
    values.readIni(document, fullRead);
    return values;
}

std::string iniOf(const OptionValues& values)
{
    Core::IniDocument document;
    values.writeIni(document);
    return document.toText();
}

// A block with no default left, the factors inside 0..1.
OptionValues sample()
{
    OptionValues v;
    v.video = {800, 600, 60, 1920, 1080, 75, 3, false, true, false, OptionValues::Aspect16x10, true};
    v.sound = {true, false, true, false, true, 10, 20, 30, 40, 50, 60, 70, 2, 1, true, false, 7, -3};
    // The objects factor is 0.25 and the citizen factor 0.5. Both survive the six decimals of the
    // text form exactly; a third would come back as 0.333333 and break the round trip.
    v.townView = {false, true, 0.25f, 0.5f, 3, false};
    v.advisor = {2, 3};
    v.game.lockCamera = true;
    v.game.tooltips = false;
    v.game.eventVideosEnabled = true;
    v.game.advisorVideosEnabled = false;
    v.game.autosaveTimer = 600;
    v.game.chatDisplayTime = 20;
    v.game.pauseTrade = false;
    v.game.allowPlayers = true;
    v.game.publicGame = true;
    v.game.voiceChat = false;
    v.game.pushToTalk = true;
    v.game.userName = "Hanna";
    v.game.language = "enUS";
    v.game.recentNames = {u"L\u00FCbeck", u""};
    v.game.networkType = static_cast<std::int32_t>(Client::GameNetworkType::Online);
    return v;
}

TEST(OptionValuesTest, TheBinaryFormWritesEveryPartBehindItsVersion)
{
    // A text is a zero byte, a length that counts the terminator, the characters and the
    // terminator: "Hanna" has length 6. The empty second name is length 1 with nothing after it.
    // 0x3E800000 and 0x3F000000 are the floats 0.25 and 0.5, and 0xFFFFFFFD is -3. The order is
    // that of the format, not of the fields: the aspect comes before the post effects, and the
    // sound volumes stand between the sound switch and the notifications.
    const Bytes expected = Bytes()
                               // video, version 3
                               .u8(3).u32(800).u32(600).u32(60).u32(1920).u32(1080).u32(75).u32(3)
                               .u8(0).u8(1).u32(2).u8(0).u8(1)
                               // sound, version 3: seven volumes, four notifications
                               .u8(3).u8(1).raw({10, 20, 30, 40, 50, 60, 70}).raw({0, 1, 0, 1})
                               .u32(2).u32(1).u8(1).u8(0).u32(7).u32(0xFFFFFFFD)
                               // town view, version 1
                               .u8(1).u8(0).u8(1).u32(0x3E800000).u32(0x3F000000).u32(3).u8(0)
                               // advisor, version 1: convoy, then town
                               .u8(1).u32(2).u32(3)
                               // the fixed language text
                               .u8(0).u32(5).text("deDE").u8(0)
                               // game, version 9
                               .u8(9).raw({1, 0, 1, 0}).u32(600)
                               .u8(0).u32(5).text("enUS").u8(0)
                               .u8(0).u8(1)
                               .u8(0).u32(6).text("Hanna").u8(0)
                               .u8(0).u32(2)
                               .u8(0).u32(7).u16('L').u16(0xFC).u16('b').u16('e').u16('c').u16('k').u16(0)
                               .u8(0).u32(1)
                               .raw({1, 0, 1}).u32(1).u32(20);
    const std::vector<std::uint8_t> written = binaryOf(sample());
    EXPECT_EQ(written, expected.get()) << TestSupport::hex(written);
    EXPECT_EQ(fromBinary(written), sample());

    // An empty block: empty texts are their length alone.
    const std::vector<std::uint8_t> empty = binaryOf(OptionValues());
    // The terms are the parts in order: video, sound, town view, advisor, the fixed language text
    // and game. Their sums give the offsets of the version bytes below: 37, 37 + 31 = 68, 68 + 16
    // = 84, then 84 + 9 + 10 = 103 for game, since the language text in between takes ten bytes.
    // ASSERT stops the test before a short result is indexed.
    ASSERT_EQ(empty.size(), 37u + 31u + 16u + 9u + 10u + 42u);
    EXPECT_EQ(empty[0], 3);
    EXPECT_EQ(empty[37], 3);
    EXPECT_EQ(empty[68], 1);
    EXPECT_EQ(empty[84], 1);
    EXPECT_EQ(empty[103], 9);
    EXPECT_EQ(fromBinary(empty), OptionValues());
}

TEST(OptionValuesTest, AnOlderBinaryFileKeepsTheDefaultsOfWhatItLacks)
{
    // Each part carries its own version, so one file can mix them, as here with video 0, sound 1
    // and advisor 1. A field must be read only if its part's version has it; otherwise the parts
    // behind it would be read from the wrong offset.
    const Bytes old = Bytes()
                          // video 0: no rates, post effects or vsync
                          .u8(0).u32(640).u32(480).u32(1600).u32(1200).u32(1).u8(0).u8(0).u32(1)
                          // sound 1: five volumes, two notifications, no voice settings
                          .u8(1).u8(0).raw({1, 2, 3, 4, 5}).raw({0, 0}).u32(9).u32(8)
                          // town view 0: no cloud shadow
                          .u8(0).u8(0).u8(0).u32(0x3F000000).u32(0x3F000000).u32(1)
                          .u8(1).u32(4).u32(5)
                          .u8(0).u32(1)
                          // game 1: the four flags and the timer
                          .u8(1).raw({1, 0, 0, 0}).u32(99);
    const OptionValues read = fromBinary(old);
    OptionValues expected;
    expected.video.windowedWidth = 640;
    expected.video.windowedHeight = 480;
    expected.video.fullScreenWidth = 1600;
    expected.video.fullScreenHeight = 1200;
    expected.video.shaderPerformance = 1;
    expected.video.fullScreen = false;
    expected.video.particles = false;
    expected.video.aspect = 1;
    // Written out in full, so the defaults show: the two missing notifications stay true, the two
    // missing volumes 100, and the voice settings false, false, 4 and 0.
    expected.sound = {false, false, false, true, true, 1, 2, 3, 4, 5, 100, 100, 9, 8, false, false, 4, 0};
    expected.townView = {false, false, 0.5f, 0.5f, 1, true};
    expected.advisor = {4, 5};
    expected.game.lockCamera = true;
    expected.game.tooltips = false;
    expected.game.eventVideosEnabled = false;
    expected.game.advisorVideosEnabled = false;
    expected.game.autosaveTimer = 99;
    EXPECT_EQ(read, expected);
}

TEST(OptionValuesTest, TheTextIsReadByTheRulesOfEachKey)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<double(const OptionValues&)> field;
        double expected;
    };
    const auto aspect = [](const OptionValues& v) { return v.video.aspect; };
    const auto master = [](const OptionValues& v) { return v.sound.masterVolume; };
    const auto quality = [](const OptionValues& v) { return v.sound.voiceQuality; };
    const auto citizens = [](const OptionValues& v) { return v.townView.citizenFactor; };
    const auto objects = [](const OptionValues& v) { return v.townView.objectsFactor; };
    const auto voiceChat = [](const OptionValues& v) { return v.game.voiceChat; };
    const auto networkType = [](const OptionValues& v) { return v.game.networkType; };
    const auto rate = [](const OptionValues& v) { return v.video.fullScreenRate; };
    const auto width = [](const OptionValues& v) { return v.video.windowedWidth; };
    const auto sound = [](const OptionValues& v) { return v.sound.sound; };
    // The volume is cut to a byte before it is limited to 100: 300 becomes 300 - 256 = 44, while
    // 150 fits the byte and becomes 100. A negative voice quality ends at the upper limit 10, not
    // at 0. Absent keys differ by field: a factor becomes 0 and the full-screen rate -1. An
    // unknown aspect text keeps the value from before the read.
    const Case cases[] = {
        {"4:3", "[Video]\nAspect = 4:3", aspect, 0},
        {"16:10 in any case", "[Video]\nAspect = 16:10", aspect, 2},
        {"other text leaves the aspect", "[Video]\nAspect = wide", aspect, 1},
        {"volume 150", "[Sound]\nMasterVolume = 150", master, 100},
        {"volume kept in a byte", "[Sound]\nMasterVolume = 300", master, 44},
        {"volume in hexadecimal", "[Sound]\nMasterVolume = 0x20", master, 32},
        {"volume in octal", "[Sound]\nMasterVolume = 010", master, 8},
        {"voice quality 20", "[Sound]\nVoiceQuality = 20", quality, 10},
        {"negative voice quality", "[Sound]\nVoiceQuality = -1", quality, 10},
        {"voice quality 9", "[Sound]\nVoiceQuality = 9", quality, 9},
        {"citizens 1.5", "[TownView]\nCitizenFactor = 1.5", citizens, 1.0},
        {"citizens below 0", "[TownView]\nCitizenFactor = -0.5", citizens, 0.0},
        {"citizens no number", "[TownView]\nCitizenFactor = nan", citizens, 0.0},
        {"objects absent in a town-view section", "[TownView]\nCitizenFactor = 0.5", objects, 0.0},
        {"objects absent without a section", "[Sound]\nSound = 1", objects, 0.0},
        {"a network section without voice chat", "[Network]\nAllowPlayers = 1", voiceChat, 0},
        {"voice chat on", "[Network]\nVoiceChat = 3", voiceChat, 1},
        {"a network type other than 0", "[Network]\nGNType = 7", networkType, 1},
        {"an absent network type", "[Network]\nUsername = x", networkType, 0},
        {"an absent full-screen rate", "[Video]\nWindowedWidth = 640", rate, -1},
        {"a full-screen rate", "[Video]\nFullScreenRate = 60", rate, 60},
        {"a negative width", "[Video]\nWindowedWidth = -5", width, -5},
        {"an empty value", "[Video]\nWindowedWidth =", width, 0},
        {"a bool read as a number", "[Sound]\nSound = 0x10", sound, 1},
        {"a bool of no number", "[Sound]\nSound = yes", sound, 0},
    };
    for (const Case& c : cases) {
        OptionValues base;
        // 16:9 is 1, unlike the 0 and 2 that the two ratio cases expect, so the case with unknown
        // text can show that the old value stayed.
        base.video.aspect = OptionValues::Aspect16x9;
        EXPECT_EQ(c.field(fromIni(c.text, true, base)), c.expected) << c.name;
    }

    struct LanguageCase {
        const char* value;
        const char* expected;
    };
    // A name of 2 to 15 characters passes: "fr" and the one of 15 letters are taken, "e" and the
    // one of 16 are not. Dots and slashes, a space or a non-ASCII letter also refuse the value,
    // and the default "deDE" stays.
    const LanguageCase languages[] = {{"enUS", "enUS"}, {"fr", "fr"}, {"abcdefghijklmno", "abcdefghijklmno"},
                                      {"e", "deDE"},    {"", "deDE"}, {"abcdefghijklmnop", "deDE"},
                                      {"../en", "deDE"}, {"en US", "deDE"}, {"en\xC3\xA9", "deDE"}};
    for (const LanguageCase& c : languages) {
        EXPECT_EQ(fromIni(std::string("[Language]\nLanguage = ") + c.value).game.language, c.expected) << c.value;
    }

    // The names are read from UNSH00 upwards until a key is missing: UNSH02 is absent, so UNSH03
    // is not reached. The UTF-8 bytes C3 B6 become the single UTF-16 unit 00F6.
    const OptionValues names = fromIni("[Network]\nUNSH00 = Anna\nUNSH01 = J\xC3\xB6rg\nUNSH03 = Skipped\n"
                                       "Username = Hanna");
    EXPECT_EQ(names.game.recentNames, (std::vector<std::u16string>{u"Anna", u"J\u00F6rg"}));
    EXPECT_EQ(names.game.userName, "Hanna");
    std::string many = "[Network]\n";
    for (int i = 0; i < 12; ++i) {
        many += "UNSH" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " = n" + std::to_string(i) + "\n";
    }
    EXPECT_EQ(fromIni(many).game.recentNames.size(), OptionValues::kMaxRecentNames);
}

TEST(OptionValuesTest, APartialReadLeavesTheDisplayTownViewLanguageAndNetworkAlone)
{
    const std::string text = "[Video]\nWindowedWidth = 640\n[TownView]\nDetails = 1\n"
                             "[Sound]\nMovieTrack = 3\nMusicVolume = 5\n[Language]\nLanguage = enUS\n"
                             "[Network]\nUsername = x\n[Advisor]\nHintTown = 7\n[Game]\nTooltips = 0\n"
                             "[Autosave]\nTimer = 60\n";
    // Starts from the defaults, so each field not set here must be left untouched by the partial
    // read. The limit is not by whole sections: MusicVolume is taken from [Sound], but MovieTrack
    // beside it is not. The full read below proves that the text does hold the skipped values.
    OptionValues expected;
    expected.sound.musicVolume = 5;
    expected.advisor.hintTown = 7;
    expected.game.tooltips = false;
    expected.game.autosaveTimer = 60;
    EXPECT_EQ(fromIni(text, false), expected);

    const OptionValues full = fromIni(text, true);
    EXPECT_EQ(full.video.windowedWidth, 640);
    EXPECT_EQ(full.townView.details, 1);
    EXPECT_EQ(full.sound.movieTrack, 3);
    EXPECT_EQ(full.game.language, "enUS");
    EXPECT_EQ(full.game.userName, "x");
}

TEST(OptionValuesTest, TheTextHoldsEveryKeyInTheOrderOfTheFileAndReadsBackTheSame)
{
    const std::string text = iniOf(sample());
    std::vector<std::string> sections;
    for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
        sections.push_back(text.substr(at + 1, text.find(']', at) - at - 1));
    }
    // The fields of the game part are spread over four sections: Language, Game, Autosave and
    // Network.
    EXPECT_EQ(sections, (std::vector<std::string>{"Video", "TownView", "Sound", "Advisor", "Language", "Game",
                                                  "Autosave", "Network"}));
    EXPECT_NE(text.find("[Video]\r\nWindowedWidth = 800\r\nWindowedHeight = 600\r\nWindowedRate = 60\r\n"
                        "FullScreenWidth = 1920\r\nFullScreenHeight = 1080\r\nFullScreenRate = 75\r\n"
                        "ShaderPerformance = 3\r\nFullScreen = 0\r\nParticles = 1\r\nPostEffects = 0\r\n"
                        "VSync = 1\r\nAspect = 16:10\r\n[TownView]\r\nCitizenFactor = 0.500000\r\n"
                        "ObjectsFactor = 0.250000\r\n"),
              std::string::npos)
        << text;
    // The literal is split after \xBC because b, e and c are hexadecimal digits and would be read
    // as part of the escape. The empty UNSH01 is written all the same: an empty value still counts
    // as a name when read back, and only a missing key ends the list.
    EXPECT_NE(text.find("[Network]\r\nAllowPlayers = 1\r\nUsername = Hanna\r\nUNSH00 = L\xC3\xBC" "beck\r\n"
                        "UNSH01 = \r\nPublicGame = 1\r\nVoiceChat = 0\r\nPushToTalk = 1\r\nGNType = 1\r\n"
                        "ChatDisplayTime = 20\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(fromIni(text), sample());

    // The factors of an empty block, the type written as 1 only when it is 1.
    OptionValues odd;
    // Writing and reading treat the type differently: 5 is written as 0, whereas a text value of 7
    // is read as 1. Aspect 7 has no ratio text and is written as its number. The default factor -1
    // is written as it is but would be read back as 0, so a default block does not survive the
    // text form as it does the binary one.
    odd.game.networkType = 5;
    odd.video.aspect = 7;
    const std::string oddText = iniOf(odd);
    EXPECT_NE(oddText.find("CitizenFactor = -1.000000\r\n"), std::string::npos);
    EXPECT_NE(oddText.find("GNType = 0\r\n"), std::string::npos);
    EXPECT_NE(oddText.find("Aspect = 7\r\n"), std::string::npos);
}

} // namespace
