// The event project reader: what a good project holds, and every refusal a bad one gets.
#include "platform/sound/Project.h"
#include "platform/sound/SoundKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Passes the length along with the pointer, so a zero byte inside the text reaches the reader
// instead of ending it.
sndkit::ReadResult<sndkit::Project> read(const std::string& text) { return sndkit::readProject(text.data(), text.size()); }

// One well-formed project that uses each kind of entry, read back field by field.
TEST(ProjectTest, AProjectHoldsItsCategoriesGroupsEventsAndParameters)
{
    const auto result = read(R"(<project name="vl"><!-- the town -->
        <category name="bells" parent="atmo" volume="0.5"/>
        <group path="vl/town/music"/>
        <event path="vl/town/music/theme" group="vl/town/music" category="music" sample="music/theme.ogg"
               length="12000" loop="1" spatial="1" volume="0.8">
          <parameter name="region" min="0" max="10"/>
        </event>
      </project>)");
    // Stops here on a refusal, since the next line dereferences the value; the reader's reason is
    // printed.
    ASSERT_TRUE(result.value) << result.error;
    const sndkit::Project& project = *result.value;
    EXPECT_EQ(project.name, "vl");
    // Master stands at index 0, the defaults at 1 to 5 and the file's own category at 6. The text
    // never declares "atmo" or "music", so both names resolve only because the defaults are there.
    ASSERT_EQ(project.categories.size(), 7u) << "master, the five defaults and its own";
    EXPECT_EQ(project.categories[0].name, "master");
    EXPECT_EQ(project.categories[6].parent, "atmo");
    EXPECT_FLOAT_EQ(project.categories[6].volume, 0.5f);
    ASSERT_EQ(project.events.size(), 1u);
    const sndkit::EventDefinition& theme = project.events[0];
    EXPECT_EQ(theme.lengthMs, 12000u);
    EXPECT_TRUE(theme.loop);
    EXPECT_TRUE(theme.spatial);
    ASSERT_EQ(theme.parameters.size(), 1u);
    EXPECT_FLOAT_EQ(theme.parameters[0].maximum, 10.0f);
}

// Each row is one bad text and a fragment of the reason expected for it.
TEST(ProjectTest, ABadProjectIsRefusedWholeWithTheReason)
{
    // A valid group for the event rows, so that they fail for the fault they name and not for an
    // unknown group.
    const std::string group = R"(<group path="a"/>)";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // Some rows sit right at an edge: 128 characters are one over the limit, and 99999999999 does
    // not fit 32 bits. The zero-byte row gives its length, 19 characters and the zero, because a
    // string made from the bare literal would end before it. The row of twenty "<" must be refused
    // for its depth, although it is not well-formed either.
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"not well-formed", "<project name=\"x\">", "not well-formed"},
        {"another root", "<bank/>", "the root is not <project>"},
        {"an unknown element", "<project name=\"x\"><sound/></project>", "unknown element <sound>"},
        {"an unknown attribute", "<project name=\"x\" owner=\"y\"/>", "unknown attribute \"owner\""},
        {"no name", "<project/>", "without \"name\""},
        {"an unknown group", "<project name=\"x\"><event path=\"a/b\" group=\"a\"/></project>", "in an unknown group"},
        {"an unknown category", "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\" category=\"z\"/></project>",
         "in an unknown category"},
        {"outside its group", "<project name=\"x\">" + group + "<event path=\"b/c\" group=\"a\"/></project>",
         "not directly in its group"},
        {"a twice-given event", "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\"/><event path=\"a/b\" group=\"a\"/></project>",
         "given twice"},
        {"a bad length", "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\" length=\"-5\"/></project>",
         "not a whole number"},
        {"too long", "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\" length=\"99999999999\"/></project>",
         "not a whole number"},
        {"a bad loop flag", "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\" loop=\"yes\"/></project>",
         "neither 0 nor 1"},
        {"a sample outside the media folder",
         "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\" sample=\"../../etc/passwd\"/></project>",
         "unsafe sample file"},
        {"an absolute sample", "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\" sample=\"/x.wav\"/></project>",
         "unsafe sample file"},
        {"a reversed range",
         "<project name=\"x\">" + group + "<event path=\"a/b\" group=\"a\"><parameter name=\"p\" min=\"2\" max=\"1\"/></event></project>",
         "minimum above its maximum"},
        {"a number that is not", "<project name=\"x\"><category name=\"c\" volume=\"nan\"/></project>", "not a number in range"},
        {"a text over 127 characters", "<project name=\"" + std::string(128, 'x') + "\"/>", "longer than 127 characters"},
        {"a zero byte", std::string("<project name=\"x\"/>\0", 20), "a zero byte"},
        {"nested too deep", "<project name=\"x\">" + std::string(20, '<') + "</project>", "nests too deep"},
        {"broken UTF-8", "<project name=\"ui/\xff\xff\x81\"/>", "not UTF-8"},
        {"a dotted path", "<project name=\"x\"><group path=\"a/../b\"/></project>", "is not a path"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as the checks below are shared by all of them.
        SCOPED_TRACE(c.what);
        const auto result = read(c.text);
        EXPECT_FALSE(result.value);
        // Looks for a fragment, so the message may also name the element or value at fault.
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

// A bank is a flat list of sample files, whose names are checked for leaving the media folder.
TEST(ProjectTest, ABankListsSafeSampleFilesOnly)
{
    const std::string good = R"(<bank><sample file="ui/click.wav"/><sample file="music/theme.ogg"/></bank>)";
    // This local hides the helper of the same name, which reads projects and not banks.
    const auto read = sndkit::readBank(good.data(), good.size());
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(read.value->samples.size(), 2u);
    // The raw literal keeps the single backslash, so climbing out of the folder is tried with the
    // other separator than in the project rows.
    const std::string bad = R"(<bank><sample file="..\x.wav"/></bank>)";
    EXPECT_FALSE(sndkit::readBank(bad.data(), bad.size()).value);
}

TEST(ProjectTest, SamplesThatAreNotSoundAreRefused)
{
    sndkit::Sample sample;
    const std::string junk = "RIFF\x10\x00\x00\x00WAVEjunkjunk";
    EXPECT_EQ(sndkit::decodeMemory(junk.data(), static_cast<std::uint32_t>(junk.size()), sample), sndkit::ErrFormat);
    // The refusal leaves the sample without frames.
    EXPECT_TRUE(sample.frames.empty());
    // No data at all is a wrong call, reported apart from data that is no sound.
    EXPECT_EQ(sndkit::decodeMemory(nullptr, 0, sample), sndkit::ErrInvalidParam);
    // With null for all four arguments between the name and the sample, the result is a file not
    // found and not an invalid parameter.
    EXPECT_EQ(sndkit::decodeFile("x.wav", nullptr, nullptr, nullptr, nullptr, sample), sndkit::ErrFileNotFound);
}

} // namespace
