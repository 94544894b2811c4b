#include "OptionsFolder.h"

#include "client/ConvertOptionsIniData.h"
#include "client/FileRequest.h"
#include "client/OptionsIniHandle.h"
#include "client/UserOptions.h"
#include "core/Hash.h"
#include "core/Registry.h"
#include "core/RegistryPage.h"
#include "core/StringDatabase.h"
#include "core/Vfs/Buffer.h"
#include "render/DeviceCaps.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

using Client::ControlBinding;
using Client::KeyBinding;
using Client::OptionValues;
using Client::UserOptions;
using OptionsTest::OptionsFolder;

constexpr std::uint32_t kNoKey = ControlBinding::kNoKey;
constexpr std::uint32_t kCloseDialog = 0x8BD2A90Cu;
constexpr std::uint32_t kToggleChat = 0x33EACF4Eu;

std::string bundled(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for the test's life; set before the core starts its threads.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value, 1);
    }
    ~EnvOverride() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

const KeyBinding& bindingOf(const UserOptions& options, std::uint32_t controlId)
{
    for (const KeyBinding& binding : options.current.bindings) {
        if (binding.controlId == controlId) {
            return binding;
        }
    }
    static const KeyBinding none;
    return none;
}

TEST(UserOptionsTest, AFreshUserFolderTakesTheCompiledDefaultsAndTheFirstRunWritesTheUsersFile)
{
    const EnvOverride language("LC_ALL", "de_DE.UTF-8");
    OptionsFolder world({{"ini/options.ini", bundled("ini/options.ini")},
                         {"ui/locale/enus/global.txt", "x"},
                         {"ui/locale/dede/global.txt", "x"}});
    ASSERT_TRUE(world.started());
    ASSERT_NE(OptionsFolder::node("/ini/options.dat"), nullptr);
    UserOptions& options = world.client.options;
    ASSERT_TRUE(world.initAll());

    EXPECT_TRUE(options.loadedFromDefaults());
    const OptionValues& values = options.current.values;
    EXPECT_EQ(values.video.fullScreenWidth, -1);
    EXPECT_EQ(values.video.fullScreenHeight, -1);
    EXPECT_EQ(values.video.fullScreenRate, -1);
    EXPECT_EQ(values.game.language, "dede") << "the locale folder of the system's language";
    // What the bundled options.ini says.
    EXPECT_EQ(values.video.aspect, OptionValues::Aspect16x9);
    EXPECT_EQ(values.sound.musicVolume, 70);
    EXPECT_EQ(values.townView.citizenFactor, 0.8f);
    EXPECT_EQ(options.saved.values, values);
    EXPECT_EQ(options.current.bindings.size(), world.client.controls.controls().size());
    world.frame();
    EXPECT_EQ(world.client.count(UserOptions::kOptionsChangedId), 1u);
    EXPECT_FALSE(std::filesystem::exists(world.folder() / ".user" / "options.cfg"));

    Render::DeviceCaps caps;
    caps.maxTextureWidth = 4096;
    caps.shaderLevel = 2;
    EXPECT_TRUE(options.applyFirstRun(caps));
    const std::string written = world.userFile("options.cfg");
    EXPECT_EQ(written.rfind("[Video]\r\nWindowedWidth = 1024\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("Details = 3\r\n"), std::string::npos);
    EXPECT_NE(written.find("CitizenFactor = 0.600000\r\n"), std::string::npos);
    EXPECT_NE(written.find("[Language]\r\nLanguage = dede\r\n"), std::string::npos);
    EXPECT_EQ(written.find("[Keyboard]"), std::string::npos) << "no binding is the user's";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world.folder() / ".user"),
                            std::filesystem::directory_iterator()),
              2)
        << "options.cfg beside .keep, no temporary file";

    // The new file is the user's from now on.
    ASSERT_TRUE(world.frameUntil(
        [&] { return !options.loadedFromDefaults() && world.client.count(UserOptions::kOptionsChangedId) == 2; },
        "the options read from the user's file"));
    EXPECT_EQ(options.current.values.townView.details, 3);
    EXPECT_FALSE(options.applyFirstRun(caps));
}

TEST(UserOptionsTest, TheUsersFileOverridesDefaultsCfgKeyByKeyAndClampsWhatItReads)
{
    OptionsFolder world({{"defaults.cfg", "[Video]\nAspect = 16:9\nWindowedWidth = 1600\n[Sound]\nMusicVolume = 30\n"},
                         {"ini/options.ini", "[Sound]\nMusicVolume = 1\n"},
                         {".user/options.cfg", "[Video]\nAspect = 4:3\n[Sound]\nMasterVolume = 150\nVoiceQuality = 20\n"
                                               "[TownView]\nCitizenFactor = 1.5\n[Network]\nAllowPlayers = 1\n"
                                               "[Keyboard]\nCLOSE_DIALOG_1 =\nTOGGLE_CHAT_2 = EKI_F12\n"
                                               "NOT_A_CONTROL_1 = EKI_A\n"}});
    ASSERT_TRUE(world.started());
    UserOptions& options = world.client.options;
    ASSERT_TRUE(world.initAll());
    EXPECT_FALSE(options.loadedFromDefaults());

    const OptionValues& values = options.current.values;
    EXPECT_EQ(values.video.aspect, OptionValues::Aspect4x3);
    EXPECT_EQ(values.video.windowedWidth, 1600) << "from defaults.cfg";
    EXPECT_EQ(values.sound.musicVolume, 30) << "from defaults.cfg; options.dat is not read";
    EXPECT_EQ(values.sound.masterVolume, 100);
    EXPECT_EQ(values.sound.voiceQuality, 10);
    EXPECT_EQ(values.townView.citizenFactor, 1.0f);
    EXPECT_EQ(values.townView.objectsFactor, 0.0f);
    EXPECT_FALSE(values.game.voiceChat);
    EXPECT_EQ(options.saved, options.current);

    EXPECT_EQ(bindingOf(options, kCloseDialog), (KeyBinding{"CLOSE_DIALOG", kCloseDialog, kNoKey, 0, kNoKey, 0, true}));
    EXPECT_EQ(bindingOf(options, kToggleChat), (KeyBinding{"TOGGLE_CHAT", kToggleChat, 0x2E, 0, 0x58, 0, true}));
    std::size_t marked = 0;
    for (const KeyBinding& binding : options.current.bindings) {
        marked += binding.changedByUser ? 1 : 0;
    }
    EXPECT_EQ(marked, 2u);
    world.frame();
    EXPECT_EQ(world.client.count(UserOptions::kOptionsChangedId), 2u) << "defaults.cfg, then options.cfg";

    ASSERT_TRUE(options.save());
    const std::string written = world.userFile("options.cfg");
    const std::string keyboard = "[Keyboard]\r\nCLOSE_DIALOG_1 = EKI_NONE\r\nCLOSE_DIALOG_2 = EKI_NONE\r\n"
                                 "TOGGLE_CHAT_1 = EKI_C\r\nTOGGLE_CHAT_2 = EKI_F12\r\n";
    ASSERT_GE(written.size(), keyboard.size());
    EXPECT_EQ(written.substr(written.size() - keyboard.size()), keyboard) << written;
    EXPECT_NE(written.find("MasterVolume = 100\r\n"), std::string::npos);
    EXPECT_NE(written.find("[Network]\r\nAllowPlayers = 1\r\nUsername = \r\nPublicGame = 0\r\nVoiceChat = 0\r\n"),
              std::string::npos)
        << written;

    // A changed file on disk is read again, whole.
    world.client.posted.clear();
    world.writeUserFile("options.cfg", "[Video]\nWindowedWidth = 640\n");
    ASSERT_TRUE(world.frameUntil([&] { return options.current.values.video.windowedWidth == 640; }, "the new file"));
    EXPECT_EQ(options.saved.values.video.windowedWidth, 640);
    EXPECT_EQ(options.current.values.sound.masterVolume, 100) << "what the new file leaves out stays";
    world.frame();
    EXPECT_EQ(world.client.count(UserOptions::kOptionsChangedId), 1u);

    options.reset();
    EXPECT_FALSE(options.isReady());
    EXPECT_TRUE(options.current.bindings.empty());
    EXPECT_TRUE(options.saved.bindings.empty());
    ASSERT_TRUE(world.frameUntil([&] { return options.init(&world.client); }, "the options again"));
    EXPECT_EQ(options.current.bindings.size(), world.client.controls.controls().size());
}

TEST(UserOptionsTest, WithNeitherFileTheOptionsMakeTheUsersFile)
{
    OptionsFolder world({{"ini/other.ini", "x"}});
    ASSERT_TRUE(world.started());
    UserOptions& options = world.client.options;
    options.current.values.advisor.hintTown = 9;
    ASSERT_TRUE(world.initAll());
    EXPECT_FALSE(options.loadedFromDefaults());
    EXPECT_NE(world.userFile("options.cfg").find("HintTown = 9\r\n"), std::string::npos);
    EXPECT_EQ(options.current.values.advisor.hintTown, 9);
}

TEST(UserOptionsTest, SavingNeedsAUserFolderAndReplacesTheFileWholeOrNotAtAll)
{
    {
        OptionsFolder world({{"ini/options.ini", "[Sound]\nMusicVolume = 1\n"}}, false);
        ASSERT_TRUE(world.started());
        for (int frame = 0; frame < 20; ++frame) {
            world.client.controls.init(&world.client);
            EXPECT_FALSE(world.client.options.init(&world.client)) << "waiting for the user folder";
            world.frame();
        }
        EXPECT_FALSE(world.client.options.save());
    }

    OptionsFolder world({{".user/options.cfg", "old"}, {"outside.txt", "outside"}});
    ASSERT_TRUE(world.started());
    UserOptions& options = world.client.options;
    ASSERT_TRUE(world.initAll());
    const std::filesystem::path part = world.folder() / ".user" / ".options.cfg.part";

    // The temporary name is taken by a folder: nothing is written.
    std::filesystem::create_directory(part);
    EXPECT_FALSE(options.save());
    EXPECT_EQ(world.userFile("options.cfg"), "old");
    std::filesystem::remove(part);

    // A link left under the temporary name is not written through.
    std::filesystem::create_symlink(world.folder() / "outside.txt", part);
    EXPECT_TRUE(options.save());
    EXPECT_EQ(world.userFile("../outside.txt"), "outside");
    EXPECT_EQ(world.userFile("options.cfg").rfind("[Video]", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
}

// The options text followed by a note section that fills the file to the size in bytes.
std::string optionsOfSize(const std::string& text, std::size_t size)
{
    std::string file = text + "[Notes]\nText = ";
    file.append(size - file.size() - 1, 'x');
    return file + "\n";
}

TEST(UserOptionsTest, AnOptionsFileOverTheLimitIsRefusedWithAReportAndTheDefaultsRead)
{
    constexpr std::size_t kLimit = UserOptions::kMaxFileBytes;
    const OptionValues builtIn;
    struct Case {
        const char* what;
        std::string path;
        std::size_t size;
        std::int32_t musicVolume;
        bool fromDefaults;
        const char* report; // none: nothing refused
    };
    const Case cases[] = {
        {"a user's file at the limit", ".user/options.cfg", kLimit, 30, false, nullptr},
        {"a user's file over it", ".user/options.cfg", kLimit + 1, 1, true, "/user/options.cfg is refused"},
        {"defaults.cfg over it", "defaults.cfg", kLimit + 1, builtIn.sound.musicVolume, false,
         "/defaults.cfg is refused"},
    };
    for (const Case& c : cases) {
        const TestSupport::RecordedReports reports;
        const bool usersFile = c.path == ".user/options.cfg";
        OptionsFolder world(
            {{"ini/options.ini", "[Sound]\nMusicVolume = 1\n"},
             {c.path, optionsOfSize("[Sound]\nMusicVolume = 30\n[Keyboard]\nTOGGLE_CHAT_2 = EKI_F12\n", c.size)},
             {usersFile ? "notes.txt" : ".user/options.cfg", "[Video]\nAspect = 4:3\n"}});
        ASSERT_TRUE(world.started()) << c.what;
        UserOptions& options = world.client.options;
        ASSERT_TRUE(world.initAll()) << c.what;
        EXPECT_EQ(options.loadedFromDefaults(), c.fromDefaults) << c.what;
        EXPECT_EQ(options.current.values.sound.musicVolume, c.musicVolume) << c.what;
        EXPECT_EQ(bindingOf(options, kToggleChat).key2 == 0x58, c.report == nullptr) << c.what;
        EXPECT_EQ(reports.count("is refused"), c.report != nullptr ? 1 : 0) << c.what;
        if (c.report != nullptr) {
            EXPECT_TRUE(reports.said(c.report)) << c.what;
        }
    }
}

TEST(UserOptionsTest, AUsersFileThatGrowsOverTheLimitIsNotReadAgain)
{
    const TestSupport::RecordedReports reports;
    OptionsFolder world({{".user/options.cfg", "[Sound]\nMusicVolume = 30\n"}});
    ASSERT_TRUE(world.started());
    UserOptions& options = world.client.options;
    ASSERT_TRUE(world.initAll());
    ASSERT_EQ(options.current.values.sound.musicVolume, 30);

    world.writeUserFile("options.cfg", optionsOfSize("[Sound]\nMusicVolume = 40\n", 2 * UserOptions::kMaxFileBytes));
    ASSERT_TRUE(world.frameUntil([&] { return reports.said("/user/options.cfg is refused"); }, "the refusal"));
    world.writeUserFile("options.cfg", "[Video]\nWindowedWidth = 640\n");
    ASSERT_TRUE(world.frameUntil([&] { return options.current.values.video.windowedWidth == 640; }, "the next file"));
    EXPECT_EQ(options.current.values.sound.musicVolume, 30) << "nothing of the refused file";
    EXPECT_EQ(options.saved.values.sound.musicVolume, 30);
}

TEST(UserOptionsTest, TheTextFormRefusesATextOverTheLimitAndLeavesTheSettings)
{
    UserOptions::Settings settings;
    settings.bindings.push_back({"TOGGLE_CHAT", kToggleChat});
    const UserOptions::Settings before = settings;
    const std::string text = "[Sound]\nMusicVolume = 30\n[Keyboard]\nTOGGLE_CHAT_1 = EKI_F12\n";
    EXPECT_FALSE(UserOptions::parseText(optionsOfSize(text, UserOptions::kMaxFileBytes + 1), true, settings));
    EXPECT_EQ(settings, before);
    ASSERT_TRUE(UserOptions::parseText(optionsOfSize(text, UserOptions::kMaxFileBytes), true, settings));
    EXPECT_EQ(settings.values.sound.musicVolume, 30);
    EXPECT_EQ(settings.bindings[0].key1, 0x58u);
    EXPECT_TRUE(settings.bindings[0].changedByUser);
}

TEST(UserOptionsTest, NewControlDefaultsReachOnlyTheBindingsTheUserLeftAlone)
{
    OptionsFolder world({{".user/options.cfg", "[Keyboard]\nTOGGLE_CHAT_1 = EKI_F12\n"}});
    ASSERT_TRUE(world.started());
    UserOptions& options = world.client.options;
    ASSERT_TRUE(world.initAll());
    world.frame();
    world.client.posted.clear();

    ASSERT_TRUE(world.client.controls.applyXml(R"(<controls>
        <control name="TOGGLE_CHAT" inisection="TOGGLE_CHAT"><key name="EKI_T"/></control>
        <control name="CLOSE_DIALOG" inisection="CLOSE_DIALOG"><key name="EKI_Q"/><key name="EKI_W"/></control>
    </controls>)"));
    world.frame();
    EXPECT_EQ(bindingOf(options, kToggleChat), (KeyBinding{"TOGGLE_CHAT", kToggleChat, 0x58, 0, kNoKey, 0, true}));
    EXPECT_EQ(bindingOf(options, kCloseDialog), (KeyBinding{"CLOSE_DIALOG", kCloseDialog, 0x10, 0, 0x11, 0, false}));
    EXPECT_EQ(options.saved.bindings, options.current.bindings);
    EXPECT_EQ(options.current.bindings.size(), Client::ControlConfig::kBuiltInCount)
        << "still one binding per built-in control";
    EXPECT_EQ(world.client.posted,
              (std::vector<std::uint32_t>{Client::ControlConfig::kDefaultsLoadedId, UserOptions::kOptionsChangedId}));

    // The same defaults again change nothing, but the options still tell.
    options.setBinding(0, kCloseDialog, 0x10);
    options.storeBindings();
    world.client.posted.clear();
    ASSERT_TRUE(world.client.controls.applyXml(
        R"(<controls><control name="CLOSE_DIALOG"><key name="EKI_Q"/><key name="EKI_W"/></control></controls>)"));
    world.frame();
    EXPECT_EQ(world.client.count(UserOptions::kOptionsChangedId), 1u);
}

TEST(UserOptionsTest, BindingsAreSetByControlAndRevertedOrStoredWhole)
{
    OptionsTest::OptionsClient client;
    ASSERT_TRUE(client.controls.init(&client));
    UserOptions& options = client.options;
    EXPECT_FALSE(options.init(&client)) << "no user folder";
    ASSERT_EQ(options.current.bindings.size(), Client::ControlConfig::kBuiltInCount);
    EXPECT_EQ(options.saved.bindings, options.current.bindings);
    EXPECT_EQ(options.getBindings(kCloseDialog), (std::vector<std::uint32_t>{0x01, kNoKey}));
    EXPECT_TRUE(options.getBindings(0x12345678u).empty());

    options.setBinding(1, kCloseDialog, kNoKey);
    EXPECT_FALSE(bindingOf(options, kCloseDialog).changedByUser) << "the same key is no change";
    options.setBinding(2, kCloseDialog, 0x3B);
    options.setBinding(-1, kCloseDialog, 0x3B);
    EXPECT_EQ(options.getBindings(kCloseDialog), (std::vector<std::uint32_t>{0x01, kNoKey}));
    options.setBinding(1, kCloseDialog, 0x3B);
    EXPECT_EQ(options.getBindings(kCloseDialog), (std::vector<std::uint32_t>{0x01, 0x3B}));
    EXPECT_TRUE(bindingOf(options, kCloseDialog).changedByUser);

    options.revertBindings();
    EXPECT_EQ(options.getBindings(kCloseDialog), (std::vector<std::uint32_t>{0x01, kNoKey}));
    options.setBinding(0, kCloseDialog, 0x3C);
    options.storeBindings();
    options.setBinding(0, kCloseDialog, 0x3D);
    options.revertBindings();
    EXPECT_EQ(options.getBindings(kCloseDialog), (std::vector<std::uint32_t>{0x3C, kNoKey}));

    options.current.values.game.autosaveTimer = 5;
    options.current.values.sound.musicVolume = 5;
    options.revertGameSettings();
    EXPECT_EQ(options.current.values.game.autosaveTimer, 480);
    EXPECT_EQ(options.current.values.sound.musicVolume, 5) << "only the game part";

    OptionValues::TownView view;
    EXPECT_FALSE(options.getPendingTownView(view));
    options.setPendingTownView({false, false, 0.5f, 0.25f, 1, false});
    ASSERT_TRUE(options.getPendingTownView(view));
    EXPECT_EQ(view, (OptionValues::TownView{false, false, 0.5f, 0.25f, 1, false}));
    EXPECT_EQ(options.pending.flags, UserOptions::kPendingTownView);
}

TEST(UserOptionsTest, SafeModeAndTheFirstRunSetTheDisplayValues)
{
    OptionsFolder world({{"ini/options.ini", "[Video]\nWindowedWidth = 1280\n"}});
    ASSERT_TRUE(world.started());
    UserOptions& options = world.client.options;
    ASSERT_TRUE(world.initAll());
    ASSERT_TRUE(options.loadedFromDefaults());

    Core::RegistryPage page(Core::Registry::kApplicationPage);
    const char* safeMode = Core::StringDatabase::instance()->intern(Core::Registry::kSafeMode);
    EXPECT_FALSE(options.applySafeMode(page));
    page.setInt(safeMode, 1);
    ASSERT_TRUE(options.applySafeMode(page));
    EXPECT_EQ(page.getInt(safeMode, -1), 0);
    EXPECT_FALSE(options.applySafeMode(page));
    OptionValues expected;
    expected.video = {800, 600, -1, -1, -1, -1, 2, false, false, false, OptionValues::Aspect4x3, false};
    expected.townView = {false, true, 0.0f, 0.0f, 2, false};
    EXPECT_EQ(options.current.values.video, expected.video);
    EXPECT_EQ(options.current.values.townView, expected.townView);

    struct Case {
        std::uint32_t textureWidth;
        std::uint32_t shaderLevel;
        std::int32_t details;
        float factor;
        bool shadow;
    };
    const Case cases[] = {
        {0, 2, 2, 0.4f, true},     {2048, 2, 2, 0.4f, true},  {2049, 2, 3, 0.6f, true},  {4096, 2, 3, 0.6f, true},
        {4097, 2, 4, 0.8f, true},  {8192, 2, 4, 0.8f, true},  {8193, 2, 5, 1.0f, true},  {16384, 1, 5, 0.0f, false},
        {1024, 0, 2, 0.0f, false},
    };
    for (const Case& c : cases) {
        options.current.values.townView.shadow = !c.shadow;
        Render::DeviceCaps caps;
        caps.maxTextureWidth = c.textureWidth;
        caps.shaderLevel = c.shaderLevel;
        ASSERT_TRUE(options.applyFirstRun(caps));
        const OptionValues::TownView& view = options.current.values.townView;
        EXPECT_EQ(view.details, c.details) << c.textureWidth;
        EXPECT_EQ(view.objectsFactor, c.factor) << c.textureWidth;
        EXPECT_EQ(view.citizenFactor, c.factor) << c.textureWidth;
        EXPECT_EQ(view.shadow, c.shadow) << c.textureWidth;
    }
    EXPECT_NE(world.userFile("options.cfg").find("Details = 2\r\n"), std::string::npos) << "saved each time";
}

TEST(UserOptionsTest, TheLanguageIsTheLocaleFolderOfTheSystemsLanguageOrEnglish)
{
    OptionsFolder world({{"a/enus/x", ""}, {"a/dede/x", ""}, {"b/dede/x", ""}, {"b/enus/x", ""}, {"c/dede/x", ""},
                         {"c/notes.txt", ""}, {"d/readme.txt", ""}});
    ASSERT_TRUE(world.started());
    struct Case {
        const char* system;
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {"de", "/a", "dede"}, {"de", "/b", "dede"}, {"en", "/a", "enus"}, {"fr", "/a", "enUS"},
        {"fr", "/c", "dede"}, {"", "/b", "enUS"},   {"d", "/c", "dede"},  {"de", "/d", "keep"},
        {"de", "/none", "keep"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserOptions::chooseLanguage(c.system, OptionsFolder::node(c.folder), "keep"), c.expected)
            << c.system << " " << c.folder;
    }
}

TEST(UserOptionsTest, TheBundledOptionsIniCompilesIntoOptionsDat)
{
    std::vector<std::string> names;
    Client::ConvertOptionsIniData converter;
    converter.targetNames("options.ini", names);
    EXPECT_EQ(names, (std::vector<std::string>{"options.dat"}));

    const std::string source = bundled("ini/options.ini");
    ASSERT_FALSE(source.empty());
    OptionsFolder world({{"ini/options.ini", source}});
    ASSERT_TRUE(world.started());
    const Core::RefPtr<Core::GenericResource> compiled = Client::requestFile(Core::hashString(0, "/ini/options.dat"));
    ASSERT_TRUE(compiled);
    ASSERT_TRUE(world.frameUntil([&] { return compiled->isLoaded(); }, "options.dat"));
    const Core::RefPtr<Core::Buffer> bytes = compiled->buffer();
    const std::vector<std::uint8_t> expected = Client::OptionsIniHandle::compile(source);
    ASSERT_EQ(std::vector<std::uint8_t>(bytes->data(), bytes->data() + bytes->size()), expected);
    // Versions 3, 3, 1 and 1, the text "deDE", version 9.
    ASSERT_GT(expected.size(), 103u);
    EXPECT_EQ(expected[0], 3);
    EXPECT_EQ(expected[37], 3);
    EXPECT_EQ(expected[68], 1);
    EXPECT_EQ(expected[84], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&expected[98]), 5), std::string("deDE", 5));
    EXPECT_EQ(expected[103], 9);
}

} // namespace
