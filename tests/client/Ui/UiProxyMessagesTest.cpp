// The user messages and advisor hints: frames stepped at 1/60 s through the posting, release,
// blocking and dropping of messages, the texts of the kinds over a small string table that shows
// where each argument went, peer names escaped and cut, and the hints' signals.
#include "client/GuiSignals.h"
#include "client/State/StateMgr.h"
#include "client/Ui/UiProxyChronicle.h"
#include "client/Ui/UiProxyMessages.h"
#include "database/Fleet/Convoy.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Client::AdvisorHint;
using Client::UiProxyMessages;

// The ids as plain numbers, to be compared with the id of a recorded signal. A hint signal carries
// 0 on arrival or 1 on ageing as its first value, and the hint's id as its second.
constexpr std::uint32_t kUserMessage = static_cast<std::uint32_t>(Client::GuiSignalId::UserMessage);
constexpr std::uint32_t kHint = static_cast<std::uint32_t>(Client::GuiSignalId::Hint);

// Each text starts with a mark of its own and separates its arguments with bars, so a result shows
// which text was chosen and where the values went. A placeholder that survives, as in "02all|%1",
// means that no argument was given for it.
const std::vector<l10ntest::Text> kTexts = {
    {"ID_GUI_TOWN_05", u"Riga"},
    {"ID_GUI_GOOD_03", u"Salt"},
    {"ID_FMT_GOODS_MESSAGEAMOUNT", u"%1 bl"},
    {"ID_GUI_NUM_PLAYER_GOLD", u"%1"},
    {"ID_ICON_GOLD_BIG", u"[g]"},
    {"ID_MSG_ICON_03", u"(i3)"},
    {"ID_GUI_KONVOI", u"Convoy"},
    {"ID_MSG_USER00", u"00|%1"},
    {"ID_MSG_USER02", u"02|%1"},
    {"ID_MSG_USER02_ALL", u"02all|%1"},
    {"ID_MSG_USER07", u"07|%1|%2|%3"},
    {"ID_MSG_USER07_ALL", u"07all|%1|%2|%3"},
    {"ID_MSG_USER08_ALL", u"08all|%1|%2|%3"},
    {"ID_MSG_USER07_KONVOY", u"convoy"},
    {"ID_MSG_USER07_KONTOR", u"office"},
    {"ID_MSG_USER10", u"10|%1"},
    {"ID_MSG_USER11", u"11|%1|%2|%3"},
    {"ID_MSG_USER14_TREK", u"14trek"},
    {"ID_MSG_USER14_ALL", u"14all"},
    {"ID_MSG_USER14", u"14"},
    {"ID_MSG_USER_TMPL_TEXT_NAME", u"tmpl|%1|%2"},
    {"ID_MSG_USER25_AUTOTRADE", u"autotrade"},
    {"ID_MSG_USER_EXPEDITION_RETURN", u"back"},
    {"ID_MSG_USER_BATTLESHIP_CONVOY", u"bs2"},
    {"ID_MSG_USER_BATTLESHIP_ORDER", u"bs5"},
    {"ID_MSG_USER_CASTAWAY_DELIVER", u"deliver|%1|%2"},
    {"ID_MSG_USER_CASTAWAY_CREATE", u"create|%1|%2"},
    {"ID_MSG_USER_CONVOY_DESTROYED", u"lost|%1|%2"},
    {"ID_MSG_USER24", u"24|%1|%2"},
    {"ID_MSG_USER_PLAYER_JOINED", u"joined|%1"},
    {"ID_MSG_USER_PLAYER_LEFT", u"left|%1"},
    {"ID_MSG_USER_TREASUREMAPFOUND3", u"map3|%1"},
    {"ID_ADVISOR_HINT_TOWN_00", u"town0|%1"},
    {"ID_ADVISOR_HINT_TOWN_01", u"town1|%1"},
    {"ID_ADVISOR_HINT_CONVOY", u"convoyhint"},
    {"ID_HINT_CHRONICLE", u"chronicle"},
    {"ID_HINT_INFO", u"info"},
};

// Time in these tests is a frame counter that step() moves on, so the delays can be checked to
// within a few frames. Messages are posted with playSignal(), and step() then runs the client's
// events and the message update and sorts the resulting signals into released and hintSignals.
// Both lists grow over the whole test and are never cleared. textOf() is the short way for tests
// that care about the wording of one message and not about its timing.
class MessagesTest : public ClientTest::ProxyFixture {
protected:
    MessagesTest()
    {
        // Drops tables that are already loaded, so that the texts come from kTexts alone.
        NL10nIntern::shutdown();
        const auto table = l10ntest::buildTable(l10ntest::Layout::Wide, kTexts);
        EXPECT_NE(NL10nIntern::CL10nLib::instance().loadMemory(table.data(), table.size()), nullptr);
        connectProxies();
        // One frame is run and its leftover signals are thrown away, so a test begins with a
        // connected, quiet proxy. The clock therefore starts at 1/60 s, which is why tests measure
        // from now() and not from zero.
        step(1);
        takeSignals();
    }
    void TearDown() override
    {
        // The texts go after the proxies have been torn down.
        ProxyFixture::TearDown();
        NL10nIntern::shutdown();
    }

    UiProxyMessages& messages() { return client.proxies.messages(); }

    // Frames of 1/60 s; the client's events run at each frame's time, as the client does. The
    // user-message signals are kept with the time they came.
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ++m_frame;
            // The time is computed from the frame number instead of being summed up, so rounding
            // errors don't build up over hundreds of frames.
            const float now = static_cast<float>(m_frame) / 60.0f;
            // Due events come first. A block that ends in this frame is thus already lifted when
            // the messages are updated.
            client.events.runDue(now);
            messages().update(now);
            // The signals are fetched in each frame, because their time is known only now. Those
            // that are neither user messages nor hints are dropped here.
            for (const ClientTest::Signal& signal : takeSignals()) {
                if (signal.id == kUserMessage) {
                    released.push_back({signal.a, now});
                    EXPECT_EQ(signal.b, -1);
                    EXPECT_EQ(signal.c, 0);
                } else if (signal.id == kHint) {
                    hintSignals.push_back(signal);
                }
            }
        }
    }
    float now() const { return static_cast<float>(m_frame) / 60.0f; }
    std::vector<std::int32_t> releasedKinds() const
    {
        std::vector<std::int32_t> kinds;
        for (const Release& release : released) {
            kinds.push_back(release.kind);
        }
        return kinds;
    }
    // The text of a message of the kind posted and released alone.
    struct Text {
        bool built = false;
        std::u16string text;
    };
    // Returns whether a text was built, and the text. A kind that refuses leaves the string empty,
    // which is what the cases with built set to false expect.
    Text textOf(std::uint32_t kind, std::int32_t amount, std::uint8_t icon, std::uint8_t parameter,
                std::u16string_view peerText = {})
    {
        // Connecting again resets the proxy. Without it, the message of the previous call would
        // hold this one back for two seconds and a single frame would not release it.
        messages().connect(&client);
        messages().playSignal(kind, amount, icon, parameter, peerText);
        // With nothing else waiting, one frame is enough for the release, and the text is then
        // read well within its two seconds.
        step(1);
        Core::WideString text;
        Text result;
        result.built = messages().messageText(kind, text);
        result.text = std::u16string(text.view());
        return result;
    }

    struct Release {
        std::int32_t kind;
        float time;
    };
    std::vector<Release> released;
    std::vector<ClientTest::Signal> hintSignals;

private:
    int m_frame = 0;
};

TEST_F(MessagesTest, MessagesOfOneFrameAreReleasedInOrderTwoSecondsApartAndALateOneIsDropped)
{
    const float posted = now();
    // The last kind has the lowest number, so the result also shows that the order of posting
    // counts and not the number of the kind. The releases fall at about 0, 2 and 4 seconds; the
    // fourth would come just after 6 and is dropped.
    for (const std::uint32_t kind : {3u, 5u, 9u, 1u}) {
        messages().playSignal(kind, 0, 0, 0, {});
    }
    step(60 * 10);
    ASSERT_EQ(releasedKinds(), (std::vector<std::int32_t>{3, 5, 9})) << "the fourth waited past 6 seconds";
    // Three frames of tolerance here, and about six for the gaps below, since a release can happen
    // only on a frame.
    EXPECT_LT(released[0].time - posted, 0.05f) << "the first goes at once";
    for (std::size_t i = 1; i < released.size(); ++i) {
        const float gap = released[i].time - released[i - 1].time;
        EXPECT_GE(gap, 2.0f);
        EXPECT_LT(gap, 2.1f);
    }
    // The dropped kind leaves no running timer behind.
    EXPECT_EQ(messages().timer(1), 0.0f);
    EXPECT_FALSE(messages().isActive()) << "the pass that finds nothing waiting ends the run";
}

TEST_F(MessagesTest, AWaitingKindIsNotPostedAgainExceptTheKindsThatReplace)
{
    messages().playSignal(3, 0, 0, 0, {}); // shows first, so the others wait
    messages().playSignal(9, 10, 0, 0, {});
    messages().playSignal(9, 20, 0, 0, {});
    // Kinds 9 and 11 are both posted twice while kind 3 holds the line, so the two rules are seen
    // side by side.
    messages().playSignal(11, 1, 0, 3, {});
    messages().playSignal(11, 2, 0, 3, {});
    step(1);
    EXPECT_EQ(messages().entry(9).amount, 10) << "the first post of a waiting kind stays";
    EXPECT_EQ(messages().entry(11).amount, 2) << "kind 11 replaces the waiting one";
    // Five seconds cover all three releases, at about 0, 2 and 4 seconds. Each kind comes out
    // once, so the second posts added nothing to the line.
    step(60 * 5);
    EXPECT_EQ(releasedKinds(), (std::vector<std::int32_t>{3, 9, 11}));
}

TEST_F(MessagesTest, ReleasedNoTargetMessagesAreRefusedForFiveSecondsAndAfterFiveReleasesUntilConnect)
{
    // The release itself starts the block of five seconds, so the kind is blocked from this first
    // frame on.
    messages().playSignal(40, 0, 0, 0, {});
    step(1);
    ASSERT_EQ(releasedKinds(), (std::vector<std::int32_t>{40}));
    EXPECT_TRUE(messages().isBlocked(40));
    step(60 * 4);
    // About four seconds into the block. The post is refused, not put off: nothing comes out even
    // after the block has ended during the next four seconds.
    messages().playSignal(40, 0, 0, 0, {});
    step(60 * 4);
    EXPECT_EQ(released.size(), 1u) << "refused while blocked";
    EXPECT_FALSE(messages().isBlocked(40)) << "the block's event lifted it";

    // Six seconds a round is longer than the block, so each post gets through, and one release
    // plus four makes five.
    for (int i = 0; i < 4; ++i) {
        messages().playSignal(40, 0, 0, 0, {});
        step(60 * 6);
    }
    EXPECT_EQ(released.size(), 5u);
    // The block of the fifth release has run out by now, so what refuses this post is the count of
    // releases.
    messages().playSignal(40, 0, 0, 0, {});
    step(60 * 6);
    EXPECT_EQ(released.size(), 5u) << "no sixth release";

    messages().connect(&client);
    messages().playSignal(40, 0, 0, 0, {});
    step(1);
    EXPECT_EQ(released.size(), 6u) << "connect starts the count again";
}

TEST_F(MessagesTest, ABlockedKindIsRefusedAndLiftedByZeroSeconds)
{
    messages().blockMessage(9, 30.0f);
    messages().playSignal(9, 0, 0, 0, {});
    step(1);
    EXPECT_TRUE(released.empty());
    messages().blockMessage(9, 0.0f);
    // The post has to be repeated, because the one made during the block was refused and not kept.
    messages().playSignal(9, 0, 0, 0, {});
    step(1);
    EXPECT_EQ(releasedKinds(), (std::vector<std::int32_t>{9}));
    // A kind beyond the range is ignored; 50 is the highest kind used in these tests.
    messages().blockMessage(51, 30.0f);
    EXPECT_FALSE(messages().isBlocked(51));
}

TEST_F(MessagesTest, SoundOnlyKindsNeverReachTheText)
{
    // These kinds leave the proxy inactive and send no user-message signal, so there is no release
    // from which a text could be read.
    for (const std::uint32_t kind : {34u, 46u}) {
        messages().playSignal(kind, 0, 0, 0, {});
        step(1);
        Core::WideString text;
        EXPECT_FALSE(messages().messageText(kind, text)) << kind;
        EXPECT_FALSE(messages().isActive()) << kind;
    }
    EXPECT_TRUE(released.empty());
}

TEST_F(MessagesTest, TheTextIsReadOnlyWithinTwoSecondsOfTheRelease)
{
    // The parameter of kind 0 is a town index, and 5 is Riga in the table.
    messages().playSignal(0, 0, 0, 5, {});
    Core::WideString text;
    EXPECT_FALSE(messages().messageText(0, text)) << "still waiting";
    step(1);
    EXPECT_TRUE(messages().messageText(0, text));
    EXPECT_EQ(std::u16string(text.view()), u"00|Riga");
    EXPECT_FALSE(messages().messageText(2, text)) << "another kind";
    // 125 frames, five more than the two seconds, so the check doesn't sit on the boundary.
    step(60 * 2 + 5);
    EXPECT_FALSE(messages().messageText(0, text));
}

// One posted message and its expected text. What amount and parameter mean depends on the kind: a
// town, a good, a sum of gold, a reason or the id of a convoy.
struct TextCase {
    const char* what;
    std::uint32_t kind;
    std::int32_t amount;
    std::uint8_t icon;
    std::uint8_t parameter;
    bool built;
    std::u16string text;
};

// Several cases depend on packed values. In kinds 7 and 8 the parameter's top bit stands for a
// convoy instead of an office, and the rest is the good: 131 is 128 + 3, salt at a convoy, and 148
// is 128 + 20, every good at a convoy. Kind 11 carries two amounts in one number, the first in the
// upper 16 bits, so (7 << 16) | 9 reads as 7 and 9. Kind 50 shows the low byte of its amount:
// 0x1234 gives 0x34, which is 52.
TEST_F(MessagesTest, EachKindBuildsItsText)
{
    // Special values pick another text: town 255 means every town, and good 20 means every good in
    // kinds 7 and 8 but no message at all in kind 11. Kind 37 tells its two texts apart by the
    // amount, where 0 is the created castaway. The id 4711 is never registered, so those convoys
    // end in an empty name instead of failing.
    const std::vector<TextCase> cases = {
        {"a town", 2, 0, 0, 5, true, u"02|Riga"},
        {"every town", 2, 0, 0, 255, true, u"02all|%1"},
        {"good at a convoy", 7, 50, 0, 131, true, u"07|convoy|50 bl|Salt"},
        {"every good", 7, 50, 0, 20, true, u"07all|office|50 bl|%3"},
        {"every good, kind 8", 8, 5, 0, 148, true, u"08all|convoy|5 bl|%3"},
        {"gold", 10, 1200, 0, 0, true, u"10|1200[g]"},
        {"two amounts and a good", 11, (7 << 16) | 9, 0, 3, true, u"11|7 bl|9 bl|Salt"},
        {"no good", 11, 0, 0, 20, false, u""},
        {"cart trains", 14, 0, 0, 1, true, u"14trek"},
        {"everywhere", 14, 0, 0, 2, true, u"14all"},
        {"plain", 14, 0, 0, 0, true, u"14"},
        {"battleship reason 2", 32, 2, 0, 0, true, u"bs2"},
        {"battleship reason 5", 32, 5, 0, 0, true, u"bs5"},
        {"battleship reason 1", 32, 1, 0, 0, false, u""},
        {"battleship reason 6", 32, 6, 0, 0, false, u""},
        {"castaway delivered", 37, 300, 0, 5, true, u"deliver|Riga|300[g]"},
        {"castaway created", 37, 0, 0, 5, true, u"create|Riga|%2"},
        {"decimals", 38, 12, 0, 4, true, u"lost|4|12"},
        {"an unknown convoy has no name", 42, 4711, 0, 2, true, u"24|2|"},
        {"an unknown auto-trade convoy has no name", 21, 4711, 0, 0, true, u"tmpl|autotrade|"},
        {"an unknown returning convoy has no name", 36, 4711, 0, 0, true, u"tmpl|back|"},
        {"treasure map of another number", 50, 0x1234, 0, 9, true, u"map3|52"},
        {"the icon goes in front", 0, 0, 3, 5, true, u"(i3)00|Riga"},
    };
    // textOf() connects anew for each case, so cases of the same kind can follow one another
    // without waiting or being blocked.
    for (const TextCase& c : cases) {
        const Text text = textOf(c.kind, c.amount, c.icon, c.parameter);
        EXPECT_EQ(text.built, c.built) << c.what;
        EXPECT_EQ(text.text, c.text) << c.what;
    }
}

TEST_F(MessagesTest, PeerNamesAreEscapedCutAndNotSubstitutedAgain)
{
    // The name has 17 characters and becomes longer than 20 through the escapes, yet it is kept
    // whole. The limit therefore applies to the name as it came, and no escape is cut in half.
    EXPECT_EQ(textOf(48, 0, 0, 1, u"<b>Tom & \"Jo\"</b>").text, u"joined|&lt;b&gt;Tom &amp; &quot;Jo&quot;&lt;/b&gt;");
    // Placeholders inside a name are plain text. If the result were run through the substitution
    // again, %1 would be replaced by the name itself.
    EXPECT_EQ(textOf(49, 0, 0, 1, u"%2 and %1 stay").text, u"left|%2 and %1 stay");
    // 26 letters are cut to the first 20, which ends at t.
    EXPECT_EQ(textOf(49, 0, 0, 1, u"Abcdefghijklmnopqrstuvwxyz").text, u"left|Abcdefghijklmnopqrst");
    EXPECT_EQ(textOf(48, 0, 0, 1, u"").text, u"joined|");
}

TEST_F(MessagesTest, AKnownConvoyIsNamed)
{
    // Another player's convoy: the name he gave it, escaped.
    auto owner = Core::makeRef<Database::Trader>();
    owner->kind = Database::Trader::kHumanPlayer;
    owner->playerData = Core::makeRef<Database::PlayerData>();
    // Slot 4 matches the number that the convoy is initialized with below; that is how the convoy
    // finds its custom name.
    owner->playerData->setCustomName(4, u"Gull & Co");
    auto convoy = Core::makeRef<Database::Convoy>();
    convoy->initialize(owner.get(), nullptr, 4);
    convoy->setId(300);
    // The message carries the id 300 as its amount, and the name is found through this entry.
    client.translation.add(300, *convoy);
    EXPECT_EQ(textOf(42, 300, 0, 2).text, u"24|2|Gull &amp; Co") << "the convoy's display name";
    // The convoy is dissolved while its owner is still intact, and the owner's contents go
    // afterwards.
    convoy->dissolve();
    owner->destroyContents();
}

TEST_F(MessagesTest, AHintSignalsItsArrivalAndOnceItsAge)
{
    messages().addHint(AdvisorHint::kChronicle, 0, 0);
    const std::int32_t id = messages().hints().back().id;
    EXPECT_EQ(id, 1);
    step(1);
    EXPECT_EQ(hintSignals, (std::vector<ClientTest::Signal>{{kHint, 0, id, 0}}));
    // One frame plus 298 makes 299, just short of the 300 frames in five seconds. The next two
    // frames pass that mark.
    step(60 * 5 - 2);
    EXPECT_EQ(hintSignals.size(), 1u) << "not aged yet";
    step(2);
    EXPECT_EQ(hintSignals, (std::vector<ClientTest::Signal>{{kHint, 0, id, 0}, {kHint, 1, id, 0}}));
    step(60 * 10);
    EXPECT_EQ(hintSignals.size(), 2u) << "never again";
}

TEST_F(MessagesTest, HintTextsByTypeAndRemoval)
{
    messages().addHint(AdvisorHint::kTown, 0, 5);
    // The second value is not the number of the text: 0 gives town text 00, but 2 gives 01. The
    // third is the town index, 5 for Riga.
    messages().addHint(AdvisorHint::kTown, 2, 5);
    messages().addHint(AdvisorHint::kConvoy, 0, 0);
    messages().addHint(AdvisorHint::kChronicle, 0, 0);
    messages().addHint(AdvisorHint::kInformation, 0, 0);
    struct Expected {
        std::u16string text;
        std::int32_t icon;
    };
    const std::vector<Expected> expected = {
        {u"town0|Riga", 0}, {u"town1|Riga", 0}, {u"convoyhint", 0}, {u"chronicle", 1}, {u"info", 2}};
    // Hints are numbered from 1 in the order they were added, so the hint with id 1 belongs to the
    // first expected row.
    for (std::int32_t id = 1; id <= 5; ++id) {
        Core::WideString text;
        std::int32_t icon = -1;
        ASSERT_TRUE(messages().hintText(id, text, icon)) << id;
        EXPECT_EQ(std::u16string(text.view()), expected[static_cast<std::size_t>(id - 1)].text) << id;
        EXPECT_EQ(icon, expected[static_cast<std::size_t>(id - 1)].icon) << id;
    }
    messages().removeHint(2);
    // Removing an id that doesn't exist changes nothing.
    messages().removeHint(42);
    std::vector<std::int32_t> ids;
    for (const AdvisorHint& hint : messages().hints()) {
        ids.push_back(hint.id);
    }
    // The remaining hints keep their ids. An id held elsewhere still means the same hint after
    // another one has been removed.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 3, 4, 5})) << "the order kept";
    Core::WideString text;
    std::int32_t icon = 0;
    EXPECT_FALSE(messages().hintText(2, text, icon));
    EXPECT_FALSE(messages().activateHint(2));
    EXPECT_TRUE(messages().activateHint(3));
}

TEST_F(MessagesTest, AChronicleHintOpensTheChronicleAndAnAdviceHintTheLogbook)
{
    // The windows need the town state; the logbook refuses to open in the boot state.
    goTo(Client::StateMgr::kTown);
    messages().addHint(AdvisorHint::kChronicle, 0, 0);
    messages().addHint(AdvisorHint::kConvoy, 0, 0);
    const std::int32_t chronicleHint = messages().hints()[0].id;
    const std::int32_t convoyHint = messages().hints()[1].id;
    EXPECT_TRUE(messages().activateHint(chronicleHint));
    EXPECT_TRUE(client.proxies.chronicle().isOpen());
    EXPECT_TRUE(state().isWindowOpen(Client::UiProxyChronicle::kWindow));
    EXPECT_FALSE(client.proxies.logbookWindow().isOpen());
    EXPECT_TRUE(messages().activateHint(convoyHint));
    EXPECT_TRUE(client.proxies.logbookWindow().isOpen());
    EXPECT_EQ(client.proxies.logbookWindow().startPage(), 0) << "an advice hint opens the logbook's first page";

    // An information hint opens it on its information page.
    client.proxies.logbookWindow().setOpen(false);
    messages().addHint(AdvisorHint::kInformation, 0, 0);
    EXPECT_TRUE(messages().activateHint(messages().hints().back().id));
    EXPECT_TRUE(client.proxies.logbookWindow().isOpen());
    EXPECT_EQ(client.proxies.logbookWindow().startPage(), 2);
}

} // namespace
