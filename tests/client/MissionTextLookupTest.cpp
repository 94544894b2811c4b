/*
 * Follows a mission's name to its text object: the rules give the name of a text class, and the
 * registry gives the object registered under it. A break at any tested step ends at one shared
 * error text, so the caller still gets an object. The fixture supplies one mission that goes all
 * the way and one whose class is not registered. The last test empties the registry and shows that
 * the working mission then falls back as well.
 */
#include "client/ErrorText.h"
#include "client/Interim/MissionTextRegistry.h"
#include "client/MissionTextLookup.h"
#include "core/HashTypeName.h"
#include "core/WideString.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/Singletons.h"

#include "ClientDataDouble.h"

#include <gtest/gtest.h>

namespace {

// A text class of the test's own that tells when it is destroyed.
class NamedText : public Client::MissionText {
public:
    explicit NamedText(bool& destroyed) : m_destroyed(destroyed) {}
    ~NamedText() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

Shared::MissionData mission(const char* name, const char* text)
{
    Shared::MissionData data;
    data.name = name;
    data.text = text;
    return data;
}

class MissionTextLookupTest : public ::testing::Test {
protected:
    MissionTextLookupTest()
    {
        rules->missions = {mission("KM00", "MissionText_KM00"), mission("RM01", "MissionText_RM01")};
        // The missions were assigned directly, so the index has to be rebuilt before they are
        // looked up by name.
        rules->rebuildMissionIndex();
        registry.add("MissionText_KM00", Core::RefPtr<Client::MissionText>::adopt(new NamedText(destroyed)));
    }

    // Declared first, so that it is in place before the rules are made and goes after them.
    TestSupport::FreshSingletons singletons;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::MissionTextRegistry registry;
    bool destroyed = false;
};

TEST_F(MissionTextLookupTest, AKnownMissionGivesItsClassAndEverythingElseTheErrorText)
{
    Client::MissionText& km00 = Client::findMissionText(rules.get(), registry, "KM00");
    EXPECT_EQ(&km00, registry.find("MissionText_KM00"));
    EXPECT_EQ(&Client::findMissionText(rules.get(), registry, "RM01"), &Client::ErrorText::instance())
        << "class not registered";
    EXPECT_EQ(&Client::findMissionText(rules.get(), registry, "XX99"), &Client::ErrorText::instance())
        << "mission not in the rules";
    EXPECT_EQ(&Client::findMissionText(rules.get(), registry, nullptr), &Client::ErrorText::instance());

    EXPECT_EQ(&Client::findMissionText(nullptr, registry, "KM00"), &Client::ErrorText::instance()) << "no rule tables";

    // The 4 is the length of the name without its closing zero.
    EXPECT_EQ(Client::missionKeyKM00(), Serialization::hashTypeName("KM00", 4));
}

TEST_F(MissionTextLookupTest, TheErrorTextGivesTheInvalidMissionIdEverywhere)
{
    Client::MissionText& text = Client::findMissionText(rules.get(), registry, "XX99");
    const Core::WideString id(u"ID_GUI_MISSION_INVALID_MISSION");
    // The output is refilled before each call, so a text that is left alone or added to would
    // differ from the plain id.
    Core::WideString out(u"before");
    text.title(nullptr, out);
    EXPECT_EQ(out, id);
    out = Core::WideString(u"before");
    EXPECT_EQ(text.runningText(nullptr, out), 0u);
    EXPECT_EQ(out, id);
    out = Core::WideString(u"before");
    EXPECT_EQ(text.detailText(nullptr, nullptr, out), 0x80000000u);
    EXPECT_EQ(out, id);
    Core::WideString title(u"title");
    out = Core::WideString(u"before");
    // Only the body is replaced; the title passed in has to come back unchanged.
    text.fillDialog(nullptr, title, out);
    EXPECT_EQ(out, id);
    EXPECT_EQ(title.view(), u"title");

    // Taking and dropping a reference brings the count back to where it was, and the shared text
    // can still be used.
    const std::uint32_t count = Client::ErrorText::instance().referenceCount();
    {
        const Core::RefPtr<Client::MissionText> held(&text);
    }
    EXPECT_EQ(Client::ErrorText::instance().referenceCount(), count) << "the shared text is never destroyed";
}

TEST_F(MissionTextLookupTest, ReleasingTheTextsDropsThemAndTheOwner)
{
    ClientTest::ClientDataDouble client;
    // An owner is set first, so the null found after the release shows that it was cleared. The
    // registry adopted the only reference to the text, so dropping it destroys the text at once.
    registry.setOwner(&client);
    EXPECT_FALSE(destroyed);
    Client::releaseMissionTexts(registry);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(registry.owner(), nullptr);
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(&Client::findMissionText(rules.get(), registry, "KM00"), &Client::ErrorText::instance());
}

} // namespace
