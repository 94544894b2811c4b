// What the GUI plugs into the movie runtime besides the file opener: the "<$KEY>" translator
// over a localisation table, the cursor shapes the movies ask for, and a player that hands its
// movies translated texts and the cursor of the clip under the mouse.
#include "GuiFixture.h"

#include "core/Vfs/FsRoot.h"
#include "l10n/KeyHash.h"
#include "l10n/L10nLib.h"
#include "l10n/TableFixtures.h"
#include "services/gui/CGFxEventHandler.h"
#include "services/gui/CGFxLokaTool.h"
#include "services/gui/CMySysAlloc.h"
#include "services/gui/FileOpener.h"
#include "services/gui/GuiCursorManagerBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace GuiTest {
namespace {

using NGFxGUI::CGFxLokaTool;

// Keeps the indices in call order, so an unwanted or repeated cursor change shows up as an extra
// entry.
class RecordingCursor : public NGFxGUI::GuiCursorManagerBase {
public:
    void setCursor(const std::int32_t& index) override { cursors.push_back(index); }
    std::vector<std::int32_t> cursors;
};

// A localisation table loaded while the fixture lives.
class LocalisedTexts {
public:
    // The table bytes stay in a member beside the handle, so the memory given to loadMemory()
    // lasts until the table has been unloaded.
    LocalisedTexts()
    {
        m_table = l10ntest::buildTable(l10ntest::Layout::Wide,
                                       {{"ID_OK", u"Fine"}, {"ID_TITLE", u"Merchant"}, {"X", u"ex"}});
        m_handle = NL10nIntern::CL10nLib::instance().loadMemory(m_table.data(), m_table.size());
        EXPECT_NE(m_handle, nullptr);
    }
    // The library instance is shared by the whole test program, so the table is taken out again
    // before the next test. A failed load leaves the handle null and there is nothing to unload.
    ~LocalisedTexts()
    {
        if (m_handle != nullptr) {
            NL10nIntern::CL10nLib::instance().unload(m_handle);
        }
    }
    // A copy would unload the same handle a second time.
    LocalisedTexts(const LocalisedTexts&) = delete;
    LocalisedTexts& operator=(const LocalisedTexts&) = delete;

private:
    l10ntest::Bytes m_table;
    NL10nIntern::TableHandle m_handle = nullptr;
};

// Runs one text through a fresh tool. An empty optional means the tool set no result and the
// source text stands; an empty string is a real result that replaces the text with nothing.
std::optional<std::u16string> translated(std::u16string_view text, bool html = false, bool* resultHtml = nullptr)
{
    CGFxLokaTool tool;
    movie::TranslateInfo info(text, html ? movie::TranslateInfo::kSourceHtml : 0);
    tool.Translate(info);
    if (resultHtml != nullptr) {
        *resultHtml = info.isResultHtml();
    }
    return info.result();
}

TEST(CGFxLokaToolTest, TokensBecomeTheirLocalisedTextsAndTextWithoutOneIsLeftAlone)
{
    const LocalisedTexts texts;
    // A token without a closing bracket takes the rest of the text as its key, so "Open <$ID_OK"
    // still gives "Open Fine". An unknown key gives an empty text, but the result is set all the
    // same. In "<$>X>" the first bracket after the dollar does not end the token: if it did, "X>"
    // would be left over, yet the result is empty.
    const struct {
        const char16_t* source;
        std::optional<std::u16string> result;
    } cases[] = {
        {u"", std::nullopt},
        {u"Plain text", std::nullopt},
        {u"<b>no token</b> $ < >", std::nullopt},
        {u"<$ID_OK>", u"Fine"},
        {u"Say <$ID_OK> now", u"Say Fine now"},
        {u"<$ID_TITLE>: <$ID_OK>!", u"Merchant: Fine!"},
        {u"Open <$ID_OK", u"Open Fine"},
        {u"a<$ID_UNKNOWN>b", u"ab"},
        {u"<$X>", u"ex"},
        {u"<$>X>", u""},
        {u"end <$", u"end "},
    };
    for (const auto& c : cases) {
        // The source is narrowed character by character for the failure message, which is enough
        // because the sources are plain ASCII.
        EXPECT_EQ(translated(c.source), c.result) << std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source));
    }
    EXPECT_EQ(CGFxLokaTool().GetCaps(), 3);
}

TEST(CGFxLokaToolTest, AnHtmlTextGivesAnHtmlResultAndTheKeyHashIsTheTablesOwn)
{
    const LocalisedTexts texts;
    bool html = false;
    EXPECT_EQ(translated(u"<p><$ID_OK></p>", true, &html), u"<p>Fine</p>");
    EXPECT_TRUE(html);
    // The flag still holds true from the call above, so the false checked next must have been
    // written by this one.
    EXPECT_EQ(translated(u"<$ID_OK>", false, &html), u"Fine");
    EXPECT_FALSE(html);

    // The bytes are widened one by one, not decoded: the two letters é give two characters each,
    // whose low bytes are those of the narrow key. Both hashes therefore work on the same byte
    // sequence.
    for (const char* key : {"ID_OK", "ID_TEXTFIELD_DOTS", "x", "\xC3\xA9t\xC3\xA9"}) {
        const std::u16string wide(key, key + std::char_traits<char>::length(key));
        EXPECT_EQ(CGFxLokaTool::keyHash(wide), NL10nIntern::hashA(key)) << key;
    }
    // Only the low byte of a character counts, taken as a signed byte.
    EXPECT_EQ(CGFxLokaTool::keyHash(u"\u0141"), CGFxLokaTool::keyHash(u"A"));
    // The low byte 0xFF is -1 as a signed byte and 0xFFFFFFFF as an unsigned 32-bit number; the
    // remainder by 0xFFFFFFFB is 4.
    EXPECT_EQ(CGFxLokaTool::keyHash(u"\u00FF"), 0xFFFFFFFFu % 0xFFFFFFFBu);
}

TEST(CGFxEventHandlerTest, ArrowAndHandGiveTheNormalCursorTheIBeamTheTextCursorOthersNothing)
{
    // The handler gets a plain pointer, so the player is declared first and outlives it.
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    NGFxGUI::CGFxEventHandler handler(player.get());
    movie::MovieDefinition definition;
    movie::MovieView view(std::make_shared<const movie::MovieDefinition>(definition));
    movie::UserEvent event;
    event.cursorShape = 2;
    handler.HandleEvent(view, event) /* no cursor manager: nothing */;

    const auto cursor = Core::makeRef<RecordingCursor>();
    player->cursorManager = cursor.get();
    // Shapes 0 and 1 both record index 0 and shape 2 records 1. Shapes 3, -1 and 7 record nothing,
    // which leaves three entries for six events.
    for (const int shape : {0, 1, 2, 3, -1, 7}) {
        event.type = movie::UserEvent::kSetMouseCursor;
        event.cursorShape = shape;
        handler.HandleEvent(view, event);
    }
    // Shape 2 would add another 1 if the handler looked at the shape without checking the event
    // type.
    event.type = 3;
    event.cursorShape = 2;
    handler.HandleEvent(view, event);
    EXPECT_EQ(cursor->cursors, (std::vector<std::int32_t>{0, 0, 1})) << "shape 3 and other events leave the cursor";
    // The cursor is declared after the player and its reference goes first, so it is detached
    // while both objects still exist.
    player->cursorManager.reset();
}

// The token is written with XML entities because a bare bracket would open a tag; the movie sees
// "<$ID_TITLE>". The two inner clips ask for the cursors 2 and 1, while the outer one names none.
constexpr const char* kMenu = R"(<movie>
  <clip name="menu" x="0" y="0" width="400" height="300" color="#102030">
    <clip name="name" x="10" y="10" width="200" height="40" color="#000000" cursor="2">
      <text name="textfeld" x="0" y="0" width="200" height="40" text="&lt;$ID_TITLE&gt;"/>
    </clip>
    <clip name="ok" x="10" y="100" width="100" height="40" color="#304050" cursor="1"/>
  </clip>
</movie>)";

TEST(CGFxPlayerKitTest, APlayersMoviesShowTranslatedTextsAndTheCursorOfTheClipUnderTheMouse)
{
    // Declared first and so torn down last: the movie file comes from this core, and the player is
    // set up with its file system root.
    TestSupport::StartedCore core{{{"ui/GuiMenu.swf", kMenu}}};
    ASSERT_TRUE(core.started());
    const LocalisedTexts texts;
    const auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    ASSERT_TRUE(setUpPlayer(*player, nullptr, nullptr, Core::FsRoot::instance()->root()));
    ASSERT_NE(player->loader(), nullptr);
    // The cast brings both sides to the same base type, so the loader is shown to hold the
    // player's own opener.
    EXPECT_EQ(player->loader()->GetFileOpener(), static_cast<movie::FileOpener*>(player->fileOpener()));
    const auto cursor = Core::makeRef<RecordingCursor>();
    player->cursorManager = cursor.get();

    NGFxGUI::GuiMovieBase* movie = player->createMovie("ui/GuiMenu.swf", nullptr, false, 4, 0);
    ASSERT_NE(movie, nullptr);
    // No call of the test translates anything, so the text has to come translated out of
    // createMovie().
    EXPECT_EQ(movie->instance()->getVariable("_level0.menu.name.textfeld.text").toWide(), u"Merchant");
    // Cursor changes made while the movie was created do not count; the list below is to hold the
    // mouse moves alone.
    cursor->cursors.clear();
    // The points lie in "name" (10 to 210 by 10 to 50), in "ok" (10 to 110 by 100 to 140) and in
    // the bare part of the menu.
    for (const auto& [x, y] : {std::pair{50.0f, 20.0f}, std::pair{50.0f, 110.0f}, std::pair{300.0f, 250.0f}}) {
        movie::MouseEvent move;
        move.x = x;
        move.y = y;
        player->handleMouseEvent(move);
    }
    EXPECT_EQ(cursor->cursors, (std::vector<std::int32_t>{1, 0, 0})) << "I-beam, hand, arrow";
    player->cursorManager.reset();
    player->shutdown();
}

TEST(CMySysAllocTest, BlocksComeInStepsOfTheGranularityAndTheShutdownGivesBackWhatIsLeft)
{
    NGFxGUI::CMySysAlloc allocator;
    EXPECT_EQ(allocator.granularity(), 65536u);
    // This is 128 MiB, or 2048 granules of 65536 bytes.
    EXPECT_EQ(allocator.segmentSize(), 134217728u);
    void* small = allocator.Alloc(100, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
    // One byte more than a granule takes two of them. With the one granule behind the 100 bytes
    // that makes the three counted below.
    void* aligned = allocator.Alloc(65537, 4096);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 4096, 0u);
    EXPECT_EQ(allocator.bytesMapped(), 3u * 65536u);

    std::memset(small, 0x5A, 100);
    EXPECT_EQ(allocator.Realloc(small, 100, 60000, 16), small) << "fits its granule";
    // 70000 bytes need two granules, so the block has to grow beyond its single one. The old size
    // passed is 100, the part filled above, and byte 99 is the last that must be carried over.
    void* grown = allocator.Realloc(small, 100, 70000, 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(grown)[99], 0x5A);
    // Two granules for the aligned block and two for the grown one: the granule of the old small
    // block is no longer counted.
    EXPECT_EQ(allocator.bytesMapped(), 4u * 65536u);

    int outside = 0;
    // An address the allocator did not hand out is refused by the return value.
    EXPECT_FALSE(allocator.Free(&outside, sizeof outside, alignof(int)));
    EXPECT_EQ(allocator.Alloc(0, 16), nullptr);
    EXPECT_EQ(allocator.Alloc(16, 3), nullptr) << "not a power of two";
    EXPECT_EQ(allocator.Alloc(allocator.segmentSize() + 1, 16), nullptr);
    EXPECT_TRUE(allocator.Free(aligned, 65537, 4096));
    // The first call took the block out of the map, so the same address is now unknown.
    EXPECT_FALSE(allocator.Free(aligned, 65537, 4096));
    // The grown block is still allocated here, so the zero below shows that the shutdown releases
    // it. Its address is afterwards used only as a key to look up.
    allocator.ShutdownHeapEngine();
    EXPECT_EQ(allocator.bytesMapped(), 0u);
    EXPECT_FALSE(allocator.Free(grown, 70000, 16)) << "gone with the map";
}

} // namespace
} // namespace GuiTest
