// The particle-effect converter: ".effect.xml" text to the binary ".effect" layout, byte by byte,
// and the checked reading of that layout.
#include "support/Bytes.h"

#include "components/Effects/ConvertEffect.h"
#include "components/Effects/EffectFile.h"
#include "components/Effects/EffectHandle.h"
#include "core/Hash.h"
#include "core/Report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Components::EffectFile;
using Components::EffectHandle;

// Keeps the reports (code and text) raised while it lives.
class Reports {
public:
    // The list is static and survives from one instance to the next, so it is emptied here to
    // leave only this instance's reports.
    Reports() : m_previous(Core::replaceReportSink(&record)) { entries().clear(); }
    // Puts back the sink found at construction, so nested instances must end in the reverse order
    // of their creation.
    ~Reports() { Core::replaceReportSink(m_previous); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    struct Entry {
        std::uint32_t code;
        std::string text;
    };
    // The sink is a plain function without a context argument, so the entries must be reachable
    // without an instance.
    static std::vector<Entry>& entries()
    {
        static std::vector<Entry> list;
        return list;
    }

private:
    static void record(std::uint32_t code, int, const char* text, int length)
    {
        // The text is copied by its given length and is not assumed to end in a zero.
        entries().push_back({code, std::string(text, static_cast<std::size_t>(length))});
    }
    Core::ReportSink m_previous;
};

// Copies the bytes out, so an offset need not be aligned for T. An offset past the end gives zero
// instead of an invalid read, so a check that expects 0 does not prove that the file is long
// enough.
template <class T>
T at(const std::vector<char>& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    }
    return value;
}

// The force count sits right behind the system block at byte 224. Without forces the emitter count
// follows at + 4 and the first emitter at + 8.
constexpr std::size_t kCounts = EffectFile::kSystemBytes;
// Offsets of the first emitter record and the animator record in a file without forces and one
// emitter.
constexpr std::size_t kFirstEmitter = kCounts + 8;
// 224 + 8 + 160 = 392, valid only for a file with no forces and exactly one emitter.
constexpr std::size_t kAnimatorAfterOneEmitter = kFirstEmitter + EffectFile::kEmitterBytes;

// Always writes a Data element, even an empty one, because a source without it is refused.
std::string effect(const std::string& body, const std::string& data = "")
{
    return "<ParticleSystem name=\"smoke\"><Data>" + data + "</Data>" + body + "</ParticleSystem>";
}

TEST(EffectConversion, ASystemWithAnEmptyDataIsThreeHundredBytesOfDefaults)
{
    const std::vector<char> file = EffectHandle::parse(effect(""));
    TestSupport::Bytes expected;
    // The name begins at byte 4, behind a zero word, and the rest of its slot is zero filled.
    expected.u32(0).u8('s').u8('m').u8('o').u8('k').u8('e');
    while (expected.size() < 172) {
        expected.u8(0);
    }
    expected.u32(1); // emitters used
    while (expected.size() < 208) {
        expected.u8(0);
    }
    expected.u8(1); // emit on creation
    while (expected.size() < 224) {
        expected.u8(0);
    }
    expected.u32(0).u32(0); // no forces, no emitters
    for (int i = 0; i < 68; ++i) {
        expected.u8(0); // no animator: all zero
    }
    // 224 system bytes, two counts of 4 bytes and an animator record of 68 make 300. The animator
    // record is written even when the source has none.
    ASSERT_EQ(file.size(), 300u);
    // Compared as hex text so that a failure prints both byte sequences in readable form.
    EXPECT_EQ(TestSupport::hex(std::vector<std::uint8_t>(file.begin(), file.end())), TestSupport::hex(expected.get()));
}

TEST(EffectConversion, ValueElementsLandAtTheirOffsets)
{
    // The values are chosen so that a plain copy would fail. The direction (0, 2, 0) has length 2,
    // and dividing all four components by it gives y = 1 and w = 4 / 2 = 2. The particle maximum
    // 65537 does not fit into 16 bits and leaves 1.
    const std::vector<char> file = EffectHandle::parse(effect(
        "<EmitterGroup><Emitter param=\"wind\">"
        "<Color type=\"c\" a=\"255\" r=\"16\" g=\"32\" b=\"48\"/>"
        "<LifeTime type=\"m\" min=\"1\" max=\"3\"/>"
        "<Direction type=\"v\" x=\"0\" y=\"2\" z=\"0\" w=\"4\"/>"
        "<Limit type=\"i\" value=\"7\"/><StepSize type=\"float\" value=\"2.5\"/>"
        "<Size type=\"m\" min=\"0.5\"/>"
        "</Emitter></EmitterGroup>",
        "<ParticleMax type=\"i\" value=\"65537\"/><WorldSpace type=\"i\" value=\"3\"/>"
        "<Atlas type=\"v\" x=\"1\" y=\"1\" z=\"4\"/><EmitOnCreation type=\"i\" value=\"0\"/>"
        "<InitialTime type=\"f\" value=\"1.5\"/><Spawn type=\"e\" value=\"sparks\" emitterUsed=\"0x10\"/>"));
    ASSERT_EQ(file.size(), 300u + 160u);
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t expected;
    };
    // Turns a float into its bit pattern so that floats and integers share one table and are
    // compared exactly.
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    // Ranges are stored with the maximum before the minimum, the reverse of how the source writes
    // them. World space 3 is stored as 1, which together with the cut particle maximum gives
    // 0x00010001.
    const Case cases[] = {
        {"colour ARGB", kFirstEmitter + 96, 0xFF102030u},
        {"life maximum", kFirstEmitter + 12, bits(3.0f)},
        {"life minimum", kFirstEmitter + 16, bits(1.0f)},
        {"direction x", kFirstEmitter + 64, bits(0.0f)},
        {"direction y", kFirstEmitter + 68, bits(1.0f)},
        {"direction w", kFirstEmitter + 76, bits(2.0f)},
        {"limit", kFirstEmitter + 4, 7},
        {"step size of type 'f...'", kFirstEmitter + 52, bits(2.5f)},
        {"size minimum", kFirstEmitter + 24, bits(0.5f)},
        {"size maximum keeps its default", kFirstEmitter + 20, 0},
        {"param 'w'", kFirstEmitter + 144, 0},
        {"particle maximum low 16 bits, world space", 176, 0x00010001u},
        {"atlas z", 200, bits(4.0f)},
        {"emit on creation", 208, 0},
        {"initial time", 212, bits(1.5f)},
        {"spawn enabled", 96, 1},
        {"spawn id", 168, Core::hashString(0, "sparks")},
        {"emitters used, automatic base", 172, 16},
        {"emitter count", kCounts + 4, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at<std::uint32_t>(file, c.offset), c.expected) << c.what;
    }
    // Reads up to the first zero byte, so it also shows that the name is ended within the file.
    EXPECT_EQ(std::string(&file[104]), "sparks");
    // The colour's bytes from the highest: 255, 16, 32, 48.
    EXPECT_EQ(static_cast<std::uint8_t>(file[kFirstEmitter + 99]), 255);
    // The colour is one little-endian word, so its lowest byte, blue, comes first in the file.
    EXPECT_EQ(static_cast<std::uint8_t>(file[kFirstEmitter + 96]), 48);
}

TEST(EffectConversion, AnimatorFadesAndCollision)
{
    const std::vector<char> file = EffectHandle::parse(effect(
        "<EmitterGroup><Emitter/></EmitterGroup><AnimatorGroup><Animator>"
        "<Collision type=\"p\" axis=\"y\" dir=\"-\" offset=\"0.5\" friction=\"0.25\"/>"
        "<FadeOut type=\"l\" percentage=\"0.5\"><Start type=\"c\" a=\"1\" r=\"2\" g=\"3\" b=\"4\"/></FadeOut>"
        "<Type type=\"i\" value=\"3\"/><VarianceCount type=\"i\" value=\"4\"/><Resize type=\"f\" value=\"-2\"/>"
        "</Animator><Animator><Type type=\"i\" value=\"9\"/></Animator></AnimatorGroup>"));
    const std::size_t a = kAnimatorAfterOneEmitter;
    // The size has room for one animator record only; the second Animator element adds nothing.
    ASSERT_EQ(file.size(), a + 68);
    EXPECT_EQ(at<std::uint32_t>(file, a), 3u) << "only the first animator is read";
    EXPECT_EQ(at<std::uint8_t>(file, a + 4), 1) << "fades";
    EXPECT_EQ(at<float>(file, a + 12), 0.0f);
    // A missing fade and a fade with a missing colour differ: without FadeIn both colours are
    // white, while the FadeOut below has a Start but no End and gets 0 for the latter.
    EXPECT_EQ(at<std::uint32_t>(file, a + 16), 0xFFFFFFFFu) << "fade-in absent: white";
    EXPECT_EQ(at<std::uint32_t>(file, a + 20), 0xFFFFFFFFu);
    EXPECT_EQ(at<float>(file, a + 28), 0.5f);
    EXPECT_EQ(at<std::uint32_t>(file, a + 32), 0x01020304u);
    EXPECT_EQ(at<std::uint32_t>(file, a + 36), 0u) << "a present fade's missing colour reads as 0";
    EXPECT_EQ(at<std::uint32_t>(file, a + 40), 1u) << "collision enabled";
    EXPECT_EQ(at<std::uint32_t>(file, a + 44), 1u) << "axis y";
    EXPECT_EQ(at<float>(file, a + 48), -1.0f);
    EXPECT_EQ(at<float>(file, a + 52), 0.5f);
    // Friction is stored as what remains: 1 - 0.25 = 0.75.
    EXPECT_EQ(at<float>(file, a + 56), 0.75f);
    EXPECT_EQ(at<std::uint16_t>(file, a + 60), 4);
    EXPECT_EQ(at<float>(file, a + 64), -2.0f);

    const std::vector<char> plain =
        EffectHandle::parse(effect("<EmitterGroup><Emitter/></EmitterGroup><AnimatorGroup><Animator>"
                                   "<Collision type=\"p\" axis=\"w\"/></Animator></AnimatorGroup>"));
    EXPECT_EQ(at<std::uint32_t>(plain, a + 40), 0u) << "an unknown axis disables the collision";
    const std::vector<char> absent =
        EffectHandle::parse(effect("<EmitterGroup><Emitter/></EmitterGroup><AnimatorGroup><Animator/></AnimatorGroup>"));
    // Without a Collision element the record still holds axis 1, direction 1 and 0.6, so these
    // fields are not zero by default.
    EXPECT_EQ(at<std::uint32_t>(absent, a + 44), 1u) << "collision defaults";
    EXPECT_EQ(at<float>(absent, a + 48), 1.0f);
    EXPECT_EQ(at<float>(absent, a + 56), 0.6f);
    EXPECT_EQ(at<std::uint32_t>(absent, a + 16), 0xFFFFFFFFu);
}

TEST(EffectConversion, ForcesAndEmittersInDocumentOrderEverySiblingARecord)
{
    const std::vector<char> file = EffectHandle::parse(effect(
        "<ForceGroup><Force><Type type=\"i\" value=\"0\"/><Velocity type=\"f\" value=\"1\"/></Force>"
        "<Force param=\"l\"><Type type=\"i\" value=\"1\"/><Velocity type=\"f\" value=\"2\"/>"
        "<Volume><Type type=\"i\" value=\"0\"/><Radius type=\"f\" value=\"5\"/><Attach type=\"a\" to=\"2\"/></Volume>"
        "</Force>"
        "<Force><Velocity type=\"f\" value=\"3\"/><Time type=\"m\" max=\"4\"/></Force></ForceGroup>"
        "<EmitterGroup><Emitter/><!-- between --><Emitter/></EmitterGroup>"));
    // 300 + 384 + 480 = 1164 bytes. Three emitter records come from two elements and the comment
    // between them.
    ASSERT_EQ(file.size(), 300u + 3 * 128 + 3 * 160);
    EXPECT_EQ(at<std::uint32_t>(file, kCounts), 3u);
    // The force records start right behind their count, and the emitter count follows the last
    // record, so its offset moves by 128 with each force.
    const std::size_t f0 = kCounts + 4;
    for (std::size_t i = 0; i < 3; ++i) {
        // Each force has its own velocity, 1 to 3, so a swapped or lost record shows up here.
        EXPECT_EQ(at<float>(file, f0 + 128 * i + 32), static_cast<float>(i + 1)) << "force " << i;
    }
    EXPECT_EQ(at<std::uint32_t>(file, f0 + 128), 1u);
    EXPECT_EQ(at<std::int32_t>(file, f0 + 48), -1);
    EXPECT_EQ(at<std::int32_t>(file, f0 + 128 + 48), 1) << "param 'l'";
    // The volume type 0 is a real type, as the second force shows, so -1 has to mark a force
    // without a volume.
    EXPECT_EQ(at<std::int32_t>(file, f0 + 64), -1) << "no volume";
    EXPECT_EQ(at<std::int32_t>(file, f0 + 128 + 64), 0);
    EXPECT_EQ(at<float>(file, f0 + 128 + 112), 5.0f);
    EXPECT_EQ(at<std::int32_t>(file, f0 + 128 + 120), 2);
    EXPECT_EQ(at<float>(file, f0 + 40), -1.0f) << "time range absent";
    // Only the maximum was given. The minimum stays at its default of -1 and is not set to 0 or to
    // the maximum.
    EXPECT_EQ(at<float>(file, f0 + 256 + 40), -1.0f) << "a missing minimum keeps its value";
    EXPECT_EQ(at<float>(file, f0 + 256 + 44), 4.0f);
    EXPECT_EQ(at<std::uint32_t>(file, f0 + 3 * 128), 3u) << "the comment reads as an emitter of defaults";
}

TEST(EffectConversion, BrokenSourcesGiveEmptyFiles)
{
    // Must live through both halves: text that is not well-formed XML fails silently, while
    // well-formed XML with the wrong root or without Data is reported once per call.
    const Reports reports;
    EXPECT_TRUE(EffectHandle::parse("<ParticleSystem><Data></ParticleSystem>").empty());
    EXPECT_TRUE(EffectHandle::parse("").empty());
    EXPECT_TRUE(Reports::entries().empty()) << "unparseable text is not reported";

    EXPECT_TRUE(EffectHandle::parse("<Effect><Data/></Effect>").empty());
    EXPECT_TRUE(EffectHandle::parse("<ParticleSystem name=\"a\"><Info/></ParticleSystem>").empty());
    ASSERT_EQ(Reports::entries().size(), 2u);
    for (const auto& entry : Reports::entries()) {
        EXPECT_EQ(entry.code, 206962u);
        EXPECT_NE(entry.text.find("Components::EffectHandle::parse"), std::string::npos) << entry.text;
        EXPECT_NE(entry.text.find("ERROR: XmlHelper parse error.\n"), std::string::npos) << entry.text;
    }
}

TEST(EffectConversion, NamesAreCutToTheirSlot)
{
    const std::string longName(80, 'n');
    const std::vector<char> file =
        EffectHandle::parse("<ParticleSystem name=\"" + longName + "\"><Data/></ParticleSystem>");
    ASSERT_EQ(file.size(), 300u);
    // The slot has 64 bytes, so 63 of the 80 letters remain and the last byte, at 4 + 63, is kept
    // for the ending zero.
    EXPECT_EQ(std::string(&file[4]), std::string(63, 'n'));
    EXPECT_EQ(file[4 + 63], '\0');
}

TEST(EffectConversion, TheConverterNamesTheBinaryBesideTheSource)
{
    Components::ConvertEffect converter;
    std::vector<std::string> names;
    converter.targetNames("fire.effect.xml", names);
    // A name without the ".effect.xml" ending adds nothing to the list, so one source yields one
    // name and the other none.
    converter.targetNames("notes.xml", names);
    EXPECT_EQ(names, std::vector<std::string>{"fire.effect"});
}

// The reader takes back what the writer wrote, and refuses every cut or swollen file.
TEST(EffectFileReading, RoundTripAndDamagedFiles)
{
    // Holds a force, emitters, an animator and a spawn name, so that each kind of record takes
    // part in the round trip.
    const std::vector<char> bytes = EffectHandle::parse(effect(
        "<ForceGroup><Force><Velocity type=\"f\" value=\"1\"/></Force></ForceGroup>"
        "<EmitterGroup><Emitter><Limit type=\"i\" value=\"5\"/></Emitter><Emitter/></EmitterGroup>"
        "<AnimatorGroup><Animator><VarianceCount type=\"i\" value=\"2\"/></Animator></AnimatorGroup>",
        "<Spawn type=\"e\" value=\"sparks\"/>"));
    std::string error;
    const auto file = EffectFile::read(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->system.name, "smoke");
    EXPECT_EQ(file->system.spawnName, "sparks");
    EXPECT_EQ(file->forces.size(), 1u);
    EXPECT_EQ(file->emitters.size(), 2u);
    EXPECT_EQ(file->emitters[0].limit, 5u);
    EXPECT_EQ(file->animator.varianceCount, 2);
    // Writing must give the very same bytes, which also covers padding and fields that the source
    // left at their defaults.
    EXPECT_EQ(file->write(), bytes);

    // Tries each shorter length from 0 up, so a cut inside a count, a record or between two
    // records has to be noticed.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(EffectFile::read(bytes.data(), size, error)) << size;
    }
    std::vector<char> longer = bytes;
    // One byte too many is refused as well: the records must use up the file exactly.
    longer.push_back(0);
    EXPECT_FALSE(EffectFile::read(longer.data(), longer.size(), error));

    std::vector<char> counted = bytes;
    // 0x40000000 records of 128 bytes are 2^37 bytes, which becomes 0 in 32-bit arithmetic. A size
    // check done in that width would let the count pass.
    const std::uint32_t huge = 0x40000000u;
    std::memcpy(&counted[kCounts], &huge, 4);
    EXPECT_FALSE(EffectFile::read(counted.data(), counted.size(), error));
    EXPECT_EQ(error, "the force count exceeds the bytes");

    std::vector<char> unended = bytes;
    // Fills the whole 64-byte name slot and leaves no ending zero, which the reader must refuse
    // instead of reading on into the next field.
    std::memset(&unended[4], 'x', 64);
    EXPECT_FALSE(EffectFile::read(unended.data(), unended.size(), error));
}

} // namespace
