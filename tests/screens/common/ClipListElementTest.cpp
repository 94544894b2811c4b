// The list rows made from a movie's row clips: a list of three price rows over a small movie
// (the last row clip lacks its price text), made, refilled from their records and released.
#include "screens/common/ClipListElement.h"

#include "core/Messaging/MessageCentral.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiScreen.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using NGFxGUI::ClipListElement;
using NGFxGUI::GuiMessage;

// Builds a list of three PriceRow elements over a small inline movie and follows them from
// creation to release. The list's factory makes a row for each "list_item_N" clip, and the row
// binds its icon and price below "button_set". PriceItem records then write their text into the
// rows when the list is filled, while a wheel message posted by an icon reaches its row's handler
// once the movie's queue is dispatched. The third row has no price clip, which shows that a partly
// bound row still works and names what it lacks.
constexpr const char* kMovie = R"(<movie>
  <clip name="screen" width="400" height="300">
    <clip name="prices" width="300" height="120">
      <clip name="list_item_0" y="0" width="300" height="30">
        <clip name="button_set">
          <clip name="icon" width="20" height="20"/>
          <clip name="text_price" width="80" height="20"><text width="80" height="20"/></clip>
        </clip>
      </clip>
      <clip name="list_item_1" y="30" width="300" height="30">
        <clip name="button_set">
          <clip name="icon" width="20" height="20"/>
          <clip name="text_price" width="80" height="20"><text width="80" height="20"/></clip>
        </clip>
      </clip>
      <clip name="list_item_2" y="60" width="300" height="30">
        <clip name="button_set">
          <clip name="icon" width="20" height="20"/>
        </clip>
      </clip>
    </clip>
  </clip>
</movie>)";

constexpr const char* kList = "_level0.screen.prices";

// A row with a wheel icon whose wheel it counts and a price text; it notes its row index.
class PriceRow : public ClipListElement {
    NGFXGUI_TYPE(PriceRow, ClipListElement)

public:
    // Taking the row index as a third argument is what makes ClipListElement::create pass it on;
    // the first test checks that it arrives.
    PriceRow(const char* path, std::int32_t elementId, std::int32_t row) : ClipListElement(path, elementId), index(row)
    {
    }

    // Null once the row is released, so callers that may meet a released row check it first; the
    // same goes for price().
    NGFxGUI::GuiMouseWheelFocusElement* icon() const { return m_icon.get(); }
    NGFxGUI::GuiTextField* price() const { return m_price.get(); }

    std::int32_t index;
    int wheels = 0;

private:
    void bindChildren() override
    {
        // The names are relative to the row's "button_set" clip: "icon" in row 0 is
        // "_level0.screen.prices.list_item_0.button_set.icon".
        m_icon = addWheelFocus("icon");
        // The handler is tied to this row's own icon, so turning the wheel over another row leaves
        // this count alone.
        connect(*m_icon, GuiMessage::kMouseWheel, &PriceRow::onIconWheel);
        m_price = addText("text_price");
    }
    void releaseChildren() override
    {
        // Only the references are dropped here. The wheel connection made in bindChildren has no
        // matching call in this class, yet the release test expects it to be gone, so releasing
        // the row has to end it.
        m_icon = nullptr;
        m_price = nullptr;
    }
    void onIconWheel(const Core::Message&) { ++wheels; }

    Core::RefPtr<NGFxGUI::GuiMouseWheelFocusElement> m_icon;
    Core::RefPtr<NGFxGUI::GuiTextField> m_price;
};

class PriceItem : public NGFxGUI::GuiListItem {
public:
    PriceItem(std::int32_t id, const char16_t* price) : GuiListItem(id, 0, price, 0) {}

    void fillRow(NGFxGUI::GuiListElement* row, bool force) override
    {
        // The base class fills its part first; the price is then added on top.
        GuiListItem::fillRow(row, force);
        // The list hands over a plain GuiListElement, so the cast gives null for a row of another
        // class, and a row without a price field is passed over.
        if (auto* priced = NGFxGUI::guiCast<PriceRow>(row); priced != nullptr && priced->price() != nullptr) {
            priced->price()->setText(text);
        }
    }
};

class Screen : public NGFxGUI::GuiScreen {
public:
    using GuiScreen::GuiScreen;
    // The screen has nothing of its own to bind; the tests create the list on it themselves.
    bool bindElements() override { return true; }
};

class ClipRows : public ::testing::Test {
protected:
    ClipRows()
    {
        movie::MovieReadResult result = movie::readMovie(kMovie, std::strlen(kMovie));
        EXPECT_TRUE(result.movie) << result.error;
        // The members below are built before this body runs, so movie and screen already exist.
        // The view goes in before the screen is added, giving the movie its clips by then.
        movie->attachView(std::make_unique<movie::MovieView>(result.movie));
        movie->addElement(screen.get(), screen->key());
    }

    NGFxGUI::GuiList* makeList(NGFxGUI::GuiRowFactory factory)
    {
        // Three rows, matching the three "list_item" clips of kMovie.
        return screen->createList(kList, 900, std::move(factory), 3, 1, 0);
    }
    PriceRow* row(const NGFxGUI::GuiList& list, std::int32_t index) const
    {
        return NGFxGUI::guiCast<PriceRow>(list.rowElement(index));
    }
    std::string path(std::int32_t row, const char* child) const
    {
        return std::string(kList) + ".list_item_" + std::to_string(row) + ".button_set." + child;
    }
    std::string shownText(std::int32_t row) const
    {
        // Reads the text from the movie itself and not from the GuiTextField, so a match proves
        // that it reached the clip.
        return movie->instance()->getVariable((path(row, "text_price") + ".textfeld.text").c_str()).toUtf8();
    }

    // The order of these members matters: the message central is made and installed before the
    // player, movie and screen, and the movie takes the player's pointer. Destruction runs in
    // reverse, so the central outlasts them all.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    Core::RefPtr<NGFxGUI::GuiMovieBase> movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, nullptr, player.get());
    Core::RefPtr<Screen> screen = Core::makeRef<Screen>("_level0.screen");
};

TEST_F(ClipRows, EachRowIsMadeOfItsClipWithItsChildrenRegisteredInTheMovie)
{
    NGFxGUI::GuiList* list = makeList(&ClipListElement::create<PriceRow>);
    ASSERT_NE(list, nullptr);
    for (std::int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PriceRow* made = row(*list, i);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->index, i) << "a row class taking the row index is given it";
        EXPECT_EQ(made->getPath(), std::string(kList) + ".list_item_" + std::to_string(i));
        EXPECT_TRUE(made->clip().isDisplayObject());
        ASSERT_NE(made->icon(), nullptr);
        // The movie finds an element by the CRC-32 of its full path, so this shows that the child
        // was registered under its own clip's path.
        EXPECT_EQ(movie->findElement(NGFxGUI::crc32(path(i, "icon").c_str())), made->icon());
        EXPECT_TRUE(made->icon()->clip().isDisplayObject());
        EXPECT_NE(made->icon()->elementId(), made->elementId());
    }
    EXPECT_NE(row(*list, 0)->icon()->elementId(), row(*list, 1)->icon()->elementId()) << "every child a fresh id";
}

TEST_F(ClipRows, ARowMissingARequiredClipNamesItAndTheWholeRowsDoNot)
{
    NGFxGUI::GuiList* list = makeList(&ClipListElement::create<PriceRow>);
    EXPECT_TRUE(row(*list, 0)->complete());
    EXPECT_TRUE(row(*list, 1)->complete());
    PriceRow* broken = row(*list, 2);
    EXPECT_FALSE(broken->complete());
    // The missing clip is named by its full path, and nothing else is listed.
    EXPECT_EQ(broken->missingClips(), std::vector<std::string>{path(2, "text_price")});
    EXPECT_TRUE(broken->icon()->clip().isDisplayObject()) << "the clips that are there are bound all the same";
}

TEST_F(ClipRows, TheRecordsRefillTheirRowsAndTheChildrensReportsReachTheRow)
{
    NGFxGUI::GuiList* list = makeList(&ClipListElement::create<PriceRow>);
    // Two rounds on the same list: row 0 has to change from "12" to "7", which shows that a refill
    // replaces the old text, while row 1 gets "30" both times.
    for (const char16_t* first : {u"12", u"7"}) {
        list->clear();
        list->addItem(Core::makeRef<PriceItem>(0, first).get());
        list->addItem(Core::makeRef<PriceItem>(1, u"30").get());
        list->fillRows();
        // The comparison goes through a u16string so that it compares the characters and not two
        // pointers.
        EXPECT_EQ(shownText(0), first == std::u16string(u"12") ? "12" : "7");
        EXPECT_EQ(shownText(1), "30");
    }

    row(*list, 1)->icon()->post(GuiMessage::kMouseWheel);
    // The posted message waits in the movie's queue; without this call neither count would change
    // and the check on row 1 would fail.
    movie->queue().dispatchAll();
    EXPECT_EQ(row(*list, 0)->wheels, 0);
    EXPECT_EQ(row(*list, 1)->wheels, 1) << "only the row of the icon hears it";
}

TEST_F(ClipRows, AReleasedRowLetsGoOfItsClipChildrenAndConnections)
{
    NGFxGUI::GuiList* list = makeList(&ClipListElement::create<PriceRow>);
    // Row 2 is the one with a missing clip, so its list of missing clips has an entry to lose on
    // release.
    PriceRow* released = row(*list, 2);
    // Taken before the release, because icon() returns null afterwards and the old icon is still
    // needed to post the message below.
    NGFxGUI::GuiFocusElement* icon = released->icon();
    ASSERT_NE(icon, nullptr);

    released->releaseClip();
    EXPECT_TRUE(released->isReleased());
    EXPECT_FALSE(released->clip().isDisplayObject());
    EXPECT_EQ(released->icon(), nullptr);
    EXPECT_EQ(released->price(), nullptr);
    EXPECT_TRUE(released->missingClips().empty()) << "what the binding found goes with it";

    icon->post(GuiMessage::kMouseWheel);
    movie->queue().dispatchAll();
    EXPECT_EQ(released->wheels, 0) << "the row no longer hears its old icon";
}

} // namespace
