/*
 * Builds the goods transfer dialog as one XML string. seaBattleTransferMovie opens the root and
 * the dialog, goodsList fills the list, and rowBody writes the contents that the eight rows and
 * the overlay have in common. The clips must be closed in step across these functions, because
 * rowBody hands its outer clip back open. The overlay comes after the rows and has a row's size,
 * so it can lie over one of them.
 */
#include "SeaBattleTransferMovie.h"

#include "IconArt.h"
#include "SeaBattleDialogParts.h"
#include "SeaBattleMovieWriter.h"

namespace {

using seabattle::Writer;

// A clip showing one icon of the set over its whole box.
void picture(Writer& w, const std::string& name, int x, int y, int width, int height, const char* icon)
{
    w.open(name, x, y, width, height);
    w.line(IconArt::image(icon, 0, 0, width, height));
    w.close();
}

// A small brown button showing an icon.
void iconButton(Writer& w, const std::string& name, int x, int y, int width, int height, const char* icon)
{
    w.open(name, x, y, width, height, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    // The icon keeps 3 clear on each side: a 24 wide button gets an icon of 18.
    w.line(IconArt::image(icon, 3, 3, width - 6, height - 6));
    w.close();
    w.close();
}

void goodIcon(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 48, 48);
    w.open("button_set", 0, 0, 48, 48);
    w.open("icon", 0, 0, 48, 48);
    w.line(IconArt::goodsFrames());
    // The starting picture is the empty good's; the frames written before it carry the goods.
    w.line(IconArt::image("goods/leer", 0, 0, 48, 48));
    w.close();
    w.box("prod", 36, 0, 12, 12, "color=\"#40A040\"");
    w.close();
    w.close();
}

// A goods row's contents (the overlay looks like one): the good, the other convoy's amount and
// average price, the unused price with its coin, the player's amount and average price.
void rowBody(Writer& w, bool overlay)
{
    // This clip stays open on return, with and without the overlay part, so that the caller can
    // add to it. Both callers must close it before closing their own clip.
    w.open("button_set", 0, 0, 700, 56);
    w.stateFrames();
    goodIcon(w, "waren", 4, 4);
    w.open("mengenanzeige_links", 60, 8, 40, 40, "color=\"#6A8A4A\"");
    w.frames({"null", "eins", "zwei", "drei", "vier"});
    w.close();
    w.field("menge_links", 100, 16, 110, 24);
    w.field("durchschnitt_links", 210, 16, 90, 24);
    w.field("mctext", 300, 16, 90, 24);
    picture(w, "icon_coin", 390, 14, 28, 28, "misc/coin");
    w.field("menge_rechts", 460, 16, 110, 24);
    w.field("durchschnitt_rechts", 580, 16, 90, 24);
    if (!overlay) {
        return;
    }
    w.field("menge", 300, 60, 100, 20, 14);
    w.field("preis", 400, 60, 100, 20, 14);
    picture(w, "arrow_right", 440, 18, 20, 20, "arrows/right");
    picture(w, "arrow_left", 80, 18, 20, 20, "arrows/left");
    // The slider hangs below the overlay's 56 rows, from 84 to 124, and so reaches over what lies
    // under that row.
    w.open("slider", 20, 84, 660, 40, "color=\"#5A4A3A\"");
    iconButton(w, "button_sub", 0, 8, 24, 24, "misc/minus");
    iconButton(w, "button_add", 636, 8, 24, 24, "misc/plus");
    w.button("control_wheel", 28, 8, 604, 24, "#8A7A6A");
    // Both bars start without width at 330, the middle of the track: 28 + 604 / 2. One serves each
    // direction. The knob's 291 is that middle less half its 77, so it starts at no transfer.
    w.box("sliderbar_right", 330, 14, 0, 12, "color=\"#40A040\"");
    w.box("sliderbar_left", 330, 14, 0, 12, "color=\"#A04040\"");
    w.open("control_slider", 291, 4, 77, 32, "color=\"#C89030\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 77, 32);
    w.stateFrames();
    w.field("mctext", 0, 6, 77, 20, 14);
    w.close();
    w.close();
    w.close();
}

void row(Writer& w, int index)
{
    w.open("list_item_" + std::to_string(index), 0, index * 60, 700, 56, "color=\"#E8D8B0\"");
    w.stateFrames();
    rowBody(w, false);
    // The hit mask over the row's contents has no face of its own: the row's face shows through.
    w.open("button_mask", 0, 0, 700, 56);
    w.stateFrames();
    w.open("button_set", 0, 0, 700, 56);
    w.stateFrames();
    w.close();
    w.close();
    // Closes the clip that rowBody left open; the next close ends the row itself.
    w.close();
    w.close();
}

void goodsList(Writer& w)
{
    w.open("waren_liste", 20, 150, 730, 500);
    // Eight rows 60 apart take 480, which is also the height of the wheel area and the row where
    // the lower scroll button ends, 456 + 24. Changing the number of rows means changing these
    // too.
    for (int i = 0; i < 8; ++i) {
        row(w, i);
    }
    iconButton(w, "control_scrollup", 706, 0, 24, 24, "arrows/up");
    iconButton(w, "control_scrolldown", 706, 456, 24, 24, "arrows/down");
    w.open("control_scrollbar", 706, 24, 24, 100, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, 100);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.open("bar", 0, 0, 24, 100);
    w.frames({"Normal"});
    w.close();
    w.close();
    w.close();
    w.button("control_wheel", 0, 0, 700, 480, "#E8D8B0");
    // Written last in the list, so that it comes above the rows and the wheel area.
    w.open("trade_overlay", 0, 0, 700, 56, "color=\"#F4E8C8\"");
    w.stateFrames();
    rowBody(w, true);
    w.close();
    w.close();
    w.close();
}

} // namespace

std::string seaBattleTransferMovie()
{
    std::string out = seabattle::movieStart("GuiSeabattleTransfer");
    Writer w(out);
    w.open("transfer", 0, 0, 1920, 1200, "class=\"GuiSeabattleTransfer\"");
    w.frames({"Init"});
    w.open("dialog", 579, 218, 782, 782);
    w.background(782, 782);
    w.field("headline", 100, 14, 582, 36, 24, "#DACFBB");
    // The emblems mirror each other: the left one starts 24 from the dialog's left edge and the
    // right one ends at 694 + 64 = 758, 24 from its right edge.
    seabattle::townEmblemPicture(w, "town_emblem", 24, 70, 64);
    seabattle::playerEmblemPicture(w, "player_emblem", 694, 70, 64);
    w.field("name_left", 100, 76, 260, 28, 18, "#DACFBB");
    w.field("name_right", 420, 76, 260, 28, 18, "#DACFBB");
    w.field("laderaum_right", 420, 108, 260, 24, 16, "#DACFBB");
    goodsList(w);
    w.button("button_close", 291, 700, 200, 44, "#C8B088", true);
    w.close();
    w.close();
    out += seabattle::movieEnd();
    return out;
}
