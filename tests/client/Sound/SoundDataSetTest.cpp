// The bundled sound data (written by tools/soundgen): "/ini/sound.ini" turns sound on and names
// only events of the project; the common project holds every event the code names, each
// language's project the speech as well; every sample an event names is in the bank, on disk,
// decodes and is small.
#include "client/Sound/SoundDataMgr.h"
#include "client/Sound/SoundEventPaths.h"
#include "core/StringDatabase.h"
#include "platform/sound/Project.h"
#include "platform/sound/SoundKit.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Client::SoundDataMgr;

// Checks the shipped sound files against each other by running them through the parsers the
// program has for them. This function reads a file straight from the source tree's data folder,
// giving no value when it cannot be opened, which keeps a missing file apart from an empty one.
// The fixture parses the ini before each test, and namedPaths() and speechPaths() turn the result,
// together with the paths fixed in the code, into lists. The tests then look these up in the
// events of the projects, and follow the events' samples through the banks to the sample files.
std::optional<std::string> bundled(const std::string& relative)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each name is also the folder under "sound" that holds the language's project. The last test has
// its own list of these folders, so a new language has to be added in both places.
constexpr const char* kLanguages[] = {"dede", "enus"};
// If this is more than the ini has hints for, the surplus places are empty and speechPaths()
// reports them. If it is less, nothing fails, because the expected size of the hint list is
// computed from it too.
constexpr std::size_t kTowns = 24; // the bundled town list's

class SoundDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<std::string> ini = bundled("ini/sound.ini");
        // A fatal failure in SetUp keeps the test body from running, so no test works on sound
        // data that was not read.
        ASSERT_TRUE(ini);
        data->read(*ini, kTowns);
    }
    // The checks here are EXPECT and not ASSERT because ASSERT can only be used in a function that
    // returns void. The function therefore has to go on after a failure and still return something
    // usable.
    static sndkit::Project project(const std::string& relative)
    {
        const std::optional<std::string> text = bundled(relative);
        EXPECT_TRUE(text) << relative;
        sndkit::ReadResult<sndkit::Project> read = sndkit::readProject(text ? text->data() : nullptr, text ? text->size() : 0);
        EXPECT_TRUE(read.value) << relative << ": " << read.error;
        // When reading fails, the caller gets a project without events. Its loops then report the
        // paths they miss, and no empty optional is dereferenced.
        return read.value.value_or(sndkit::Project{});
    }
    // Being a set, this merges events that share a path, so the counts in the tests are 0 or 1 and
    // say only whether a path is present.
    static std::set<std::string> pathsOf(const sndkit::Project& project)
    {
        std::set<std::string> paths;
        for (const sndkit::EventDefinition& event : project.events) {
            paths.insert(event.path);
        }
        return paths;
    }
    // Every path the sound data names apart from the speech.
    std::vector<std::string> namedPaths() const
    {
        std::vector<std::string> paths;
        // Null stands for a building code without an event and the empty text for a key missing
        // from the ini. Neither names an event, so they are left out here; the test of the records
        // checks that the lists are filled.
        const auto add = [&](const char* path) {
            if (path != nullptr && *path != '\0') {
                paths.emplace_back(path);
            }
        };
        // The four arrays are copied into vectors because arrays of different lengths are
        // different types and could not share one loop.
        for (const auto& list : {std::vector<const char*>(std::begin(Client::SoundEventPaths::kMusic),
                                                          std::end(Client::SoundEventPaths::kMusic)),
                                 std::vector<const char*>(std::begin(Client::SoundEventPaths::kTown),
                                                          std::end(Client::SoundEventPaths::kTown)),
                                 std::vector<const char*>(std::begin(Client::SoundEventPaths::kBattle),
                                                          std::end(Client::SoundEventPaths::kBattle)),
                                 std::vector<const char*>(std::begin(Client::SoundEventPaths::kGui),
                                                          std::end(Client::SoundEventPaths::kGui))}) {
            for (const char* path : list) {
                add(path);
            }
        }
        for (const SoundDataMgr::MusicRecord& record : data->music) {
            for (const char* path : record.events) {
                add(path);
            }
        }
        // Of the towns only the first record is taken, so the ini must have at least one: front()
        // on an empty vector is undefined.
        for (const SoundDataMgr::AtmoRecord* record : {&data->atmoSea, &data->atmoBattle, &data->atmoTowns.front()}) {
            for (const char* path : record->events) {
                add(path);
            }
        }
        for (const char* path : data->buildingEvents) {
            add(path);
        }
        add(data->defaultBuildingEvent);
        return paths;
    }
    std::vector<std::string> speechPaths() const
    {
        std::vector<std::string> paths(std::begin(Client::SoundEventPaths::kSpeech), std::end(Client::SoundEventPaths::kSpeech));
        for (const std::vector<const char*>* list :
             {&data->townHints, &data->campaignSpeech, &data->scenarioSpeech, &data->tipSpeech, &data->rivalSpeech,
              &data->eventSpeech, &data->tutorialSpeech}) {
            for (const char* path : *list) {
                // Unlike namedPaths(), which skips empty entries, this requires every place of
                // these lists to be filled. The check runs on each call, so a single gap is
                // reported once for the common project and again for each language.
                EXPECT_TRUE(path != nullptr && *path != '\0') << "every place is named";
                if (path != nullptr) {
                    paths.emplace_back(path);
                }
            }
        }
        // Special events may have gaps: their place is the event's number, and a number without a
        // speech is null.
        for (const char* path : data->specialEventSpeech) {
            if (path != nullptr) {
                paths.emplace_back(path);
            }
        }
        // A missing key gives the empty text here and not null, so building a string from it is
        // valid. The empty path then goes into the list and is looked up in the projects like the
        // others.
        for (const char* path : {data->notification, data->hintConvoy, data->hintTown, data->credits, data->intro, data->boot}) {
            paths.emplace_back(path);
        }
        return paths;
    }

    // Members are built in the order of declaration and destroyed in reverse, so the singletons
    // stand before the sound data is made and until it has been released. The order of these two
    // lines matters.
    TestSupport::FreshSingletons singletons;
    Core::RefPtr<SoundDataMgr> data = Core::makeRef<SoundDataMgr>();
};

TEST_F(SoundDataSetTest, TheSoundDataTurnsSoundOnAndFillsEveryRecord)
{
    EXPECT_TRUE(data->init.activateSound);
    EXPECT_STREQ(data->init.project, "vl.fev");
    EXPECT_STREQ(data->init.mediaPath, "/sound/");
    EXPECT_GT(data->init.maxVirtualChannels, 0);
    ASSERT_FALSE(data->atmoTowns.empty());
    EXPECT_FALSE(data->atmoTowns.front().events.empty());
    EXPECT_FALSE(data->atmoSea.events.empty());
    EXPECT_FALSE(data->atmoBattle.events.empty());
    for (std::size_t i = 0; i < SoundDataMgr::kMusicRecordCount; ++i) {
        EXPECT_FALSE(data->music[i].events.empty()) << SoundDataMgr::kMusicSections[i];
    }
    EXPECT_EQ(data->music[SoundDataMgr::kMusicSea].events.size(), 2u) << "theme and jingles";
    EXPECT_EQ(data->music[SoundDataMgr::kMusicTown].events.size(), 3u) << "theme, jingles and region";
    // This checks both directions: a code that has a key must have an event, and a code without a
    // key must have none.
    for (std::size_t code = 0; code < SoundDataMgr::kBuildingTypeCount; ++code) {
        EXPECT_EQ(data->buildingEvents[code] != nullptr, SoundDataMgr::kBuildingKeys[code] != nullptr) << code;
    }
    EXPECT_EQ(data->townHints.size(), kTowns * SoundDataMgr::kHintsPerTown);
    // The size of this list comes from NumEvents in the ini, so the number here has to change with
    // it. The tutorial's 8 are counted up to the first missing key instead.
    EXPECT_EQ(data->eventSpeech.size(), 68u);
    EXPECT_EQ(data->tutorialSpeech.size(), 8u);
}

TEST_F(SoundDataSetTest, TheProjectsHoldEveryNamedEventAndTheLanguagesTheSpeech)
{
    const std::set<std::string> common = pathsOf(project("sound/vl.fev"));
    for (const std::string& path : namedPaths()) {
        EXPECT_EQ(common.count(path), 1u) << path;
    }
    // Speech found in the common project would be a mistake in the data, as it belongs to the
    // languages' projects.
    for (const std::string& path : speechPaths()) {
        EXPECT_EQ(common.count(path), 0u) << "the common project has no speech: " << path;
    }
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const sndkit::Project own = project(std::string("sound/") + language + "/vl.fev");
        const std::set<std::string> paths = pathsOf(own);
        // A language's project has to contain everything the common one has, so that it can be
        // used alone, without the common project beside it.
        for (const std::string& path : common) {
            EXPECT_EQ(paths.count(path), 1u) << path;
        }
        for (const std::string& path : speechPaths()) {
            EXPECT_EQ(paths.count(path), 1u) << path;
        }
        std::set<std::string> groups;
        for (const sndkit::GroupDefinition& group : own.groups) {
            groups.insert(group.path);
        }
        // Groups are listed in the project separately from events, so finding the events above
        // does not show that their group is there. The name is turned into a string for the
        // look-up and must not be null.
        for (const SoundDataMgr::AtmoRecord* record : {&data->atmoSea, &data->atmoBattle, &data->atmoTowns.front()}) {
            EXPECT_EQ(groups.count(record->eventGroup), 1u) << "the atmosphere's group " << record->eventGroup;
        }
    }
}

TEST_F(SoundDataSetTest, EverySampleIsInTheBankOnDiskShortMonoAndDecodes)
{
    struct Set {
        const char* project;
        const char* bank;
    };
    const Set sets[] = {{"sound/vl.fev", "sound/vl.fsb"},
                        {"sound/dede/vl.fev", "sound/dede/vl.fsb"},
                        {"sound/enus/vl.fev", "sound/enus/vl.fsb"}};
    for (const Set& set : sets) {
        SCOPED_TRACE(set.project);
        const std::optional<std::string> bankText = bundled(set.bank);
        ASSERT_TRUE(bankText);
        const sndkit::ReadResult<sndkit::Bank> bank = sndkit::readBank(bankText->data(), bankText->size());
        ASSERT_TRUE(bank.value) << bank.error;
        const std::set<std::string> listed(bank.value->samples.begin(), bank.value->samples.end());
        std::set<std::string> used;
        // The project returned here is a temporary, but it lives for the whole loop: the loop
        // binds a reference to a member of it, which extends the life of the whole object. Getting
        // the events through a function that returns a reference would not do that.
        for (const sndkit::EventDefinition& event : project(set.project).events) {
            ASSERT_FALSE(event.sample.empty()) << event.path;
            EXPECT_EQ(listed.count(event.sample), 1u) << event.sample;
            used.insert(event.sample);
        }
        // The check in the loop finds a sample the bank does not list. Only this comparison also
        // finds the opposite, a sample in the bank that no event plays.
        EXPECT_EQ(used, listed) << "the bank lists what the project plays";
        for (const std::string& file : used) {
            // Sample names are relative to "sound" for the languages too, so a language's samples
            // must carry their folder in the name.
            const std::optional<std::string> bytes = bundled("sound/" + file);
            ASSERT_TRUE(bytes) << file;
            EXPECT_LE(bytes->size(), 8u * 1024u) << file;
            sndkit::Sample sample;
            // Decoding returns 0 on success. The check is fatal because the values below mean
            // nothing if the sample was not filled.
            ASSERT_EQ(sndkit::decodeMemory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), sample), 0) << file;
            EXPECT_EQ(sample.rate, 22050u) << file;
            EXPECT_EQ(sample.channels, 1u) << file;
            // The length has only a lower limit here, which catches samples that decode to nearly
            // nothing: at 22050 samples a second, 50 ms are about 1100 samples. The upper end is
            // held by the limit of 8 KiB on the file.
            EXPECT_GE(sample.lengthMs(), 50u) << file;
        }
    }
}

} // namespace
