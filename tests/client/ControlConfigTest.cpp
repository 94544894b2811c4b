/*
 * Pins how key and control names turn into codes and ids, and when the XML lists of controls and
 * of their descriptions take the place of the built-in ones. The built-in lists hold from the
 * start, and a document replaces one as a whole or not at all, so a refused file leaves a usable
 * list. Early tests call the lookups and applyXml directly; the later ones put files into an
 * options folder and step frames until the loader has delivered them. News of a replaced list goes
 * through the message queue, so the tests dispatch or run a frame before they count it.
 */
#include "OptionsFolder.h"

#include "client/ControlConfig.h"
#include "client/ControlDescriptions.h"
#include "client/Crc32.h"
#include "core/Messaging/Message.h"

#include "core/XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Client::ControlBinding;
using Client::ControlConfig;
using Client::ControlDescription;
using Client::ControlDescriptions;
using OptionsTest::OptionsFolder;

constexpr std::uint32_t kNoKey = ControlBinding::kNoKey;
// The CRC of GROUP_GLOBAL, which a control gets when its XML element names no group. The built-in
// controls checked here carry small numbers from 1 to 4 instead, so groups from the two sources
// can't be compared directly.
constexpr std::uint32_t kGlobalGroup = 0x610C23DFu;

// Reads a file of the source tree whole. If it can't be opened the result is an empty string,
// which applyXml refuses, so the caller's ASSERT_TRUE reports it.
std::string bundled(const std::string& relative)
{
    // Binary mode hands the parser the bytes as they are stored, with no line-end translation.
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name lookup is exact: lower case, mixed case, a trailing space or a dropped prefix all end
// in kNoKey. EKI_NONE gives that same code, so the result alone can't tell a deliberate "no key"
// from a name that isn't known.
TEST(ControlConfigTest, KeyNamesAreFoundByTheirExactNameAndCodesByTheirFirstName)
{
    const auto names = ControlConfig::keyNames();
    ASSERT_EQ(names.size(), 145u);
    EXPECT_STREQ(names.front().name, "EKI_0");
    EXPECT_STREQ(names.back().name, "EKI_Z");

    struct Case {
        const char* name;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"EKI_ESCAPE", 1},       {"EKI_SPACE", 57},      {"EKI_NUMPADENTER", 156}, {"EKI_DELETE", 211},
        {"EKI_0", 11},           {"EKI_Z", 44},          {"EKI_F15", 0x66},        {"EKI_MEDIASELECT", 0xED},
        {"EKI_NONE", kNoKey},    {"eki_space", kNoKey},  {"EKI_Space", kNoKey},    {"EKI_SPACE ", kNoKey},
        {"EKI_", kNoKey},        {"", kNoKey},           {"SPACE", kNoKey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControlConfig::keyCodeFromName(c.name), c.code) << c.name;
    }
    // A null name counts as an unknown one, so the lookup has to test the pointer before it
    // compares.
    EXPECT_EQ(ControlConfig::keyCodeFromName(nullptr), kNoKey);
    // Every name leads back to its code; the code leads to the first name that has it.
    for (const ControlConfig::KeyName& entry : names) {
        EXPECT_EQ(ControlConfig::keyCodeFromName(entry.name), entry.code) << entry.name;
        // Codes are compared here, not names: where two names share a code, the way back gives the
        // earlier name, which need not be the one the entry holds.
        EXPECT_EQ(ControlConfig::keyCodeFromName(ControlConfig::keyNameFromCode(entry.code)), entry.code);
    }
    EXPECT_STREQ(ControlConfig::keyNameFromCode(kNoKey), "EKI_NONE");
    // A code without a name gives a null pointer, not an empty string, so callers have to check
    // before they use it as text.
    EXPECT_EQ(ControlConfig::keyNameFromCode(0), nullptr);
    EXPECT_EQ(ControlConfig::keyNameFromCode(0x1234), nullptr);
}

// A built-in control has a fixed id that is found by its name; another name gets its CRC as its
// id. Saved settings or files that refer to either kind depend on both rules staying as they are.
TEST(ControlConfigTest, BuiltInControlsKeepTheirIdsAndOtherNamesHashToTheirCrc)
{
    EXPECT_EQ(Client::crc32("GROUP_GLOBAL"), kGlobalGroup);
    EXPECT_EQ(Client::crc32(""), 0u);
    // The standard check value of CRC-32, which pins polynomial, bit order and final inversion in
    // one go.
    EXPECT_EQ(Client::crc32("123456789"), 0xCBF43926u);

    const std::vector<ControlBinding> controls = ControlConfig::builtInControls();
    ASSERT_EQ(controls.size(), ControlConfig::kBuiltInCount);
    // The fields in order are the id, the first key and its shift state, the second key and its
    // shift state, the group, and the ini name. CAMERACONTROL_CAMERA_LEFT below fills both key
    // slots, 0x1E and 0xCB; the others hold kNoKey in the second.
    EXPECT_EQ(controls[0], (ControlBinding{0xDD3EB80Du, 0xD1, 0, kNoKey, 0, 1, "CAMERACONTROL_CAMERA_UP"}));
    EXPECT_EQ(controls[2], (ControlBinding{0xCC148ED2u, 0x1E, 0, 0xCB, 0, 1, "CAMERACONTROL_CAMERA_LEFT"}));
    EXPECT_EQ(controls[15], (ControlBinding{0xC922D335u, 0x0B, 0, kNoKey, 0, 1, "CAMERACONTROL_BIND_CONVOY_10"}));
    EXPECT_EQ(controls[19], (ControlBinding{0x8BD2A90Cu, 0x01, 0, kNoKey, 0, 3, "CLOSE_DIALOG"}));
    EXPECT_EQ(controls[25], (ControlBinding{0x1B4C36C2u, 0x0F, 0, kNoKey, 0, 4, "KONTOR_CYCLE_TOWN"}));
    EXPECT_EQ(controls[45], (ControlBinding{0xDDE8BA0Cu, 0x01, 0, kNoKey, 0, 2, "SEABATTLE_OPEN_OPTIONS"}));
    EXPECT_EQ(controls[46], (ControlBinding{0x33EACF4Eu, 0x2E, 0, kNoKey, 0, 1, "TOGGLE_CHAT"}));
    // The sea-battle HUD's sail buttons: keys of their own in the sea-battle group.
    EXPECT_EQ(controls[47], (ControlBinding{0x59DB0410u, 0x13, 0, kNoKey, 0, 2, "SEABATTLE_SAIL_MORE"}));
    EXPECT_EQ(controls[48], (ControlBinding{0x5A5203A4u, 0x21, 0, kNoKey, 0, 2, "SEABATTLE_SAIL_LESS"}));
    // The HUD's and the overlay's keys: back to the sea map, the chat history, push to talk.
    EXPECT_EQ(controls[49], (ControlBinding{0xCE88BDE1u, 0x0E, 0, kNoKey, 0, 1, "BACK_TO_SEAMAP"}));
    EXPECT_EQ(controls[50], (ControlBinding{0x3BABAA23u, 0x23, 0, kNoKey, 0, 1, "TOGGLE_CHAT_HISTORY"}));
    EXPECT_EQ(controls[51], (ControlBinding{0x1177116Au, 0x2F, 0, kNoKey, 0, 1, "VOICE_PUSH_TO_TALK"}));
    for (const ControlBinding& control : controls) {
        EXPECT_EQ(ControlConfig::controlIdFromName(control.iniName), control.id) << control.iniName;
        // The fixed id must differ from the name's CRC; otherwise the line above would pass even
        // if the name were not in the table and had merely been hashed.
        EXPECT_NE(Client::crc32(control.iniName), control.id) << control.iniName;
    }
    // The table lookup is case-sensitive: the lower-case spelling doesn't find CLOSE_DIALOG and
    // its id 0x8BD2A90C, but falls through to its own CRC.
    EXPECT_EQ(ControlConfig::controlIdFromName("close_dialog"), Client::crc32("close_dialog"));
    EXPECT_EQ(ControlConfig::controlIdFromName("MY_OWN_CONTROL"), Client::crc32("MY_OWN_CONTROL"));

    const std::vector<ControlDescription> descriptions = ControlDescriptions::builtInDescriptions();
    ASSERT_EQ(descriptions.size(), ControlDescriptions::kBuiltInCount);
    constexpr std::uint32_t kNone = ControlBinding::kNoControl;
    // The fields in order are the control id, text, tooltip, key description, headline flag and
    // assignable flag. A line that belongs to no control has kNoControl as its id.
    EXPECT_EQ(descriptions[0], (ControlDescription{kNone, "ID_GUI_CONTROLS_HEADLINE_TOWNVIEW", "", "", true, false}));
    EXPECT_EQ(descriptions[1], (ControlDescription{kNone, "ID_GUI_CONTROLS_ENTRY_ENTER_BUILDING", "",
                                                   "ID_GUI_CONTROLS_KEYDESC_ENTER_BUILDING", false, false}));
    EXPECT_EQ(descriptions[2],
              (ControlDescription{controls[0].id, "ID_GUI_CONTROLS_TEXT_ZOOMIN", "", "", false, true}));
    EXPECT_EQ(descriptions[3],
              (ControlDescription{controls[1].id, "ID_GUI_CONTROLS_TEXT_ZOOMOUT", "", "", false, true}));
    // Convoys 1 to 5 at 8 to 12, the headline, convoy 6 at 14.
    EXPECT_EQ(descriptions[12].controlId, controls[10].id);
    EXPECT_EQ(descriptions[13], (ControlDescription{ControlBinding::kNoControl, "", "", "", true, false}));
    EXPECT_EQ(descriptions[14].controlId, controls[11].id);
    EXPECT_EQ(descriptions[48], (ControlDescription{controls[45].id, "", "", "", false, false}));
    EXPECT_EQ(descriptions[49], (ControlDescription{controls[46].id, "", "", "", false, true}));
}

// applyXml takes over a document only if its root is controls and at least one control in it has a
// name. The return value, the list and the message must agree on the outcome in each case.
TEST(ControlConfigTest, AControlsFileReplacesTheListOnlyWhenItNamesAControl)
{
    const std::vector<ControlBinding> builtIn = ControlConfig::builtInControls();
    struct Case {
        const char* name;
        const char* xml;
        std::vector<ControlBinding> expected; // empty: the list stays as it was
    };
    // A valid control comes first, so a parser that kept what it had read before the failure would
    // wrongly replace the list. The document has to be refused as a whole.
    std::string tooDeep = R"(<controls><control name="TOGGLE_CHAT"><key name="EKI_T"/></control>)";
    // The root is still open, so these elements start at the second level and the last one lies
    // one level beyond kMaxXmlDepth.
    for (std::size_t level = 0; level < Core::kMaxXmlDepth; ++level) {
        tooDeep += "<x>";
    }
    // The lead byte of a three-byte UTF-8 character with nothing after it, so the text ends inside
    // a character.
    tooDeep += "\xE2";
    // An unknown key still uses up its slot: EKI_Nope leaves the first key empty and EKI_P lands
    // in the second. A shift state that isn't a number reads as 0, and without an inisection the
    // ini name stays empty, even for a built-in control such as TOGGLE_CHAT.
    const Case cases[] = {
        {"three keys keep the first two; no group is the global group",
         R"(<controls><control name="CLOSE_DIALOG" inisection="CLOSE">
              <key name="EKI_F1" shiftstate="2"/><key name="EKI_F2"/><key name="EKI_F3"/></control></controls>)",
         {{0x8BD2A90Cu, 0x3B, 2, 0x3C, 0, kGlobalGroup, "CLOSE"}}},
        {"an unknown key is none, a group is its CRC, a control without keys has none",
         R"(<controls><control name="ZOOM" group="GROUP_SEA"><key name="EKI_Nope"/><key name="EKI_P"/></control>
              <control name="EMPTY"/></controls>)",
         {{Client::crc32("ZOOM"), kNoKey, 0, 0x19, 0, Client::crc32("GROUP_SEA"), ""},
          {Client::crc32("EMPTY"), kNoKey, 0, kNoKey, 0, kGlobalGroup, ""}}},
        {"controls without a name and other elements are passed over",
         R"(<controls><control inisection="X"><key name="EKI_A"/></control><other name="Y"/>
              <control name="TOGGLE_CHAT"><key name="EKI_T" shiftstate="x"/></control></controls>)",
         {{0x33EACF4Eu, 0x14, 0, kNoKey, 0, kGlobalGroup, ""}}},
        {"another root", R"(<keys><control name="TOGGLE_CHAT"><key name="EKI_T"/></control></keys>)", {}},
        {"no control with a name", R"(<controls><control/><key name="EKI_T"/></controls>)", {}},
        {"not a document", "controls", {}},
        {"empty", "", {}},
        {"nesting beyond the bound, cut inside a character", tooDeep.c_str(), {}},
    };
    for (const Case& c : cases) {
        // A new client for each case, so that a list replaced by one case can't pass for the
        // built-in one in the next.
        OptionsTest::OptionsClient client;
        ASSERT_TRUE(client.controls.init(&client)) << "without a tree the built-in lists are ready";
        const bool replaced = client.controls.applyXml(c.xml);
        // The message waits in the queue until it is dispatched, so counting it before this would
        // give 0 even after a replacement.
        client.dispatch();
        EXPECT_EQ(replaced, !c.expected.empty()) << c.name;
        EXPECT_EQ(client.controls.controls(), c.expected.empty() ? builtIn : c.expected) << c.name;
        EXPECT_EQ(client.count(ControlConfig::kDefaultsLoadedId), c.expected.empty() ? 0u : 1u) << c.name;
    }
}

TEST(ControlConfigTest, ADescriptionsFileReplacesTheListOnlyWhenAnEntryNamesAControl)
{
    OptionsTest::OptionsClient client;
    ASSERT_TRUE(client.controls.init(&client));
    ControlDescriptions descriptions;
    descriptions.start(&client);
    EXPECT_TRUE(descriptions.isReady());

    // Two refusals, one for the root's name and one because the entry has no control. The built-in
    // lines must survive both.
    EXPECT_FALSE(descriptions.applyXml(R"(<controls><entry control="A" text="T"/></controls>)"));
    EXPECT_FALSE(descriptions.applyXml(R"(<controldescriptions><entry text="T"/></controldescriptions>)"));
    EXPECT_EQ(descriptions.descriptions(), ControlDescriptions::builtInDescriptions());

    // A flag is true for the word true in any mix of cases and for a number other than 0, so "7"
    // and "-3" count. "yes" is neither and reads as false. The entry without a control is passed
    // over, which leaves five lines of six.
    ASSERT_TRUE(descriptions.applyXml(R"(<controldescriptions>
        <entry text="skipped"/>
        <entry control="HEAD" text="H" headline="True"/>
        <entry control="CLOSE_DIALOG" tooltip="TT" keydescription="KD" assignable="1"/>
        <entry control="X" headline="false" assignable="0"/>
        <entry control="Y" headline="7" assignable="tRUE"/>
        <entry control="Z" headline="yes" assignable="-3"/>
    </controldescriptions>)"));
    client.dispatch();
    const std::vector<ControlDescription> expected = {
        {Client::crc32("HEAD"), "H", "", "", true, false},
        {0x8BD2A90Cu, "", "TT", "KD", false, true},
        {Client::crc32("X"), "", "", "", false, false},
        {Client::crc32("Y"), "", "", "", true, true},
        {Client::crc32("Z"), "", "", "", false, true},
    };
    EXPECT_EQ(descriptions.descriptions(), expected);
    // One message for three calls of applyXml: the two refused ones post nothing.
    EXPECT_EQ(client.count(ControlDescriptions::kLoadedId), 1u);
}

// The same controls are written down in the built-in list, the ini defaults and both language
// files, and their lines in the descriptions file too. A control added, moved or renamed in one of
// them has to be changed in the others, since the lists are compared index by index.
TEST(ControlConfigTest, TheBundledFilesDescribeTheBuiltInControls)
{
    OptionsTest::OptionsClient client;
    ASSERT_TRUE(client.controls.init(&client));
    ASSERT_TRUE(client.controls.applyXml(bundled("ini/controldefaults.xml").c_str()));
    const std::vector<ControlBinding> builtIn = ControlConfig::builtInControls();
    const std::vector<ControlBinding>& loaded = client.controls.controls();
    ASSERT_EQ(loaded.size(), builtIn.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // The group is left out of this comparison, because the file's groups are CRCs while the
        // built-in ones are small numbers.
        EXPECT_EQ(loaded[i].id, builtIn[i].id) << builtIn[i].iniName;
        EXPECT_EQ(loaded[i].iniName, builtIn[i].iniName);
        EXPECT_EQ(loaded[i].key1, builtIn[i].key1) << builtIn[i].iniName;
        EXPECT_EQ(loaded[i].key2, builtIn[i].key2) << builtIn[i].iniName;
    }
    // A key is shared only between controls of different groups.
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        for (std::size_t j = i + 1; j < loaded.size(); ++j) {
            for (const std::uint32_t key : {loaded[i].key1, loaded[i].key2}) {
                // kNoKey marks an empty slot, so two controls without a second key don't share
                // one. Each key is held against both slots of the other control, as one control's
                // first key may be another's second.
                if (key != kNoKey && (key == loaded[j].key1 || key == loaded[j].key2)) {
                    EXPECT_NE(loaded[i].group, loaded[j].group) << loaded[i].iniName << " " << loaded[j].iniName;
                }
            }
        }
    }
    for (const char* language : {"enus", "dede"}) {
        // A client of its own, because loaded is a reference into the first client's list and
        // would change if the language file were applied there. Keys may differ between languages
        // and aren't compared; ids, order and groups must match.
        OptionsTest::OptionsClient local;
        ASSERT_TRUE(local.controls.init(&local));
        const std::string file = bundled(std::string("ui/locale/") + language + "/controldefaults.xml");
        ASSERT_TRUE(local.controls.applyXml(file.c_str()));
        ASSERT_EQ(local.controls.controls().size(), builtIn.size()) << language;
        for (std::size_t i = 0; i < builtIn.size(); ++i) {
            EXPECT_EQ(local.controls.controls()[i].id, loaded[i].id) << language;
            EXPECT_EQ(local.controls.controls()[i].group, loaded[i].group) << language;
        }
    }

    ControlDescriptions descriptions;
    descriptions.start(&client);
    ASSERT_TRUE(descriptions.applyXml(bundled("ini/controldescriptions.xml").c_str()));
    const std::vector<ControlDescription> builtInLines = ControlDescriptions::builtInDescriptions();
    ASSERT_EQ(descriptions.descriptions().size(), builtInLines.size());
    for (std::size_t i = 0; i < builtInLines.size(); ++i) {
        // A copy, so that the id can be evened out before the whole line is compared.
        ControlDescription line = descriptions.descriptions()[i];
        // The file names its headlines; the built-in list has no control for them.
        if (builtInLines[i].controlId == ControlBinding::kNoControl) {
            line.controlId = ControlBinding::kNoControl;
        }
        EXPECT_EQ(line, builtInLines[i]) << i;
    }
}

TEST(ControlConfigTest, WithoutFilesTheBuiltInListsAreReadyAtOnce)
{
    // The unrelated file gives the client a tree to search in which neither controls file is
    // found. init must then be ready on its first call instead of waiting for a load.
    OptionsFolder world({{"ini/other.txt", "x"}});
    ASSERT_TRUE(world.started());
    EXPECT_TRUE(world.client.controls.init(&world.client));
    world.frame();
    EXPECT_EQ(world.client.controls.controls(), ControlConfig::builtInControls());
    EXPECT_EQ(world.client.controls.descriptions().descriptions(), ControlDescriptions::builtInDescriptions());
    // Falling back on the built-in lists isn't announced; the messages stand for lists that were
    // read from a file.
    EXPECT_TRUE(world.client.posted.empty());
}

// Follows the files through the loader: init returns false while they load and is called again
// each frame until it returns true. A descriptions file with the wrong root must not hold that up.
TEST(ControlConfigTest, TheFilesReplaceTheListsOnceLoadedAndAFileOfAnotherRootOnlyMakesReady)
{
    OptionsFolder world({{"ini/controldefaults.xml",
                          R"(<controls><control name="ONE" inisection="ONE"><key name="EKI_1"/></control></controls>)"},
                         {"ini/controldescriptions.xml", R"(<descriptions><entry control="ONE"/></descriptions>)"}});
    ASSERT_TRUE(world.started());
    EXPECT_FALSE(world.client.controls.init(&world.client)) << "the defaults file is still loading";
    ASSERT_TRUE(world.frameUntil([&] { return world.client.controls.init(&world.client); }, "the controls"));
    ASSERT_EQ(world.client.controls.controls().size(), 1u);
    EXPECT_EQ(world.client.controls.controls()[0].id, Client::crc32("ONE"));
    EXPECT_EQ(world.client.controls.getGroup(Client::crc32("ONE")), kGlobalGroup);
    // TOGGLE_CHAT was in the built-in list, but the file replaced the list instead of adding to
    // it, so its group is now 0, the answer for an unknown control.
    EXPECT_EQ(world.client.controls.getGroup(0x33EACF4Eu), 0u);
    // getDefaultKeys takes an index into the list, not a control id, and gives both slots, an
    // empty one as kNoKey. Index 1 is past the single control and gives an empty vector.
    EXPECT_EQ(world.client.controls.getDefaultKeys(0), (std::vector<std::uint32_t>{0x02, kNoKey}));
    EXPECT_TRUE(world.client.controls.getDefaultKeys(1).empty());
    // The descriptions file has another root: the built-in lines stay.
    EXPECT_EQ(world.client.controls.descriptions().descriptions(), ControlDescriptions::builtInDescriptions());
    world.frame();
    // Exactly one message: the refused descriptions file must not announce itself as loaded.
    EXPECT_EQ(world.client.posted, (std::vector<std::uint32_t>{ControlConfig::kDefaultsLoadedId}));

    // A changed descriptions file is read again.
    world.client.posted.clear();
    world.writeFile("ini/controldescriptions.xml",
                    R"(<controldescriptions><entry control="ONE" text="T1"/></controldescriptions>)");
    ASSERT_TRUE(world.frameUntil([&] { return world.client.controls.descriptions().descriptions().size() == 1; },
                                 "the changed descriptions"));
    EXPECT_EQ(world.client.controls.descriptions().descriptions()[0].text, "T1");
    // One more frame, so that a message posted along with the new list is delivered before it is
    // counted.
    world.frame();
    EXPECT_EQ(world.client.count(ControlDescriptions::kLoadedId), 1u);

    // Files loaded already (a client made again while the first holds them) send no news of
    // their loading: they are read at once.
    OptionsTest::OptionsClient second;
    EXPECT_TRUE(second.controls.init(&second));
    EXPECT_EQ(second.controls.controls(), world.client.controls.controls());
}

// A change of language loads that language's defaults and announces them once; asking for the
// current language again, or for none, must start no load.
TEST(ControlConfigTest, AChangedLanguageLoadsItsOwnDefaultsOnce)
{
    // The two files differ in the chat key alone, so that key tells which one is in force: EKI_Y
    // is 0x15 and EKI_Z is 0x2C.
    const auto localised = [](const char* key) {
        return std::string(R"(<controls><control name="TOGGLE_CHAT"><key name=")") + key +
               R"("/></control></controls>)";
    };
    OptionsFolder world({{"ui/locale/dede/controldefaults.xml", localised("EKI_Y")},
                         {"ui/locale/enus/controldefaults.xml", localised("EKI_Z")}});
    ASSERT_TRUE(world.started());
    OptionsTest::OptionsClient& client = world.client;
    ASSERT_TRUE(world.frameUntil([&] { return client.controls.init(&client); }, "the controls"));
    // Plays the options dialog's part: sets the language, posts the change and runs the frame that
    // delivers it. Emptying posted before that frame makes later counts cover this change alone.
    const auto changeLanguage = [&](const char* language) {
        client.options.current.values.game.language = language;
        const auto message = Core::makeRef<Core::Message>(Client::UserOptions::kOptionsChangedId);
        client.getMessageQueue()->post(*message);
        client.posted.clear();
        world.frame();
    };
    const auto chatKey = [&] { return client.controls.controls().front().key1; };

    changeLanguage("deDE");
    // The language is kept as it was written, deDE, although its folder is called dede.
    EXPECT_EQ(client.controls.requestedLanguage(), "deDE");
    ASSERT_TRUE(world.frameUntil([&] { return chatKey() == 0x15; }, "the German defaults"));
    EXPECT_EQ(client.count(ControlConfig::kDefaultsLoadedId), 1u);

    changeLanguage("enUS");
    ASSERT_TRUE(world.frameUntil([&] { return chatKey() == 0x2C; }, "the English defaults"));
    EXPECT_EQ(client.count(ControlConfig::kDefaultsLoadedId), 1u);

    // The same language again asks for nothing; an empty one neither.
    for (const char* same : {"enUS", ""}) {
        changeLanguage(same);
        // A load takes some frames to arrive, so a needless request would show up only after a few
        // of them.
        for (int i = 0; i < 5; ++i) {
            world.frame();
        }
        EXPECT_EQ(client.controls.requestedLanguage(), "enUS");
        EXPECT_EQ(client.count(ControlConfig::kDefaultsLoadedId), 0u) << same;
    }

    // Going back to a language used before must apply its file again; just a repeat of the current
    // one is passed over.
    changeLanguage("deDE");
    ASSERT_TRUE(world.frameUntil([&] { return chatKey() == 0x15; }, "the German defaults again"));
}

} // namespace
