/*
 * Builds the trade window as one XML string: a dialog with its background and head buttons, then
 * three panels for trading, the town's goods and the town's figures. The panels share one position
 * and size, so they are alternatives for the same space, and none is written hidden here. Rows and
 * overlay use the same body, which leaves a clip open for its caller to close. Pictures that can
 * change are written as labelled frames followed by the picture shown first.
 */
#include "TradeMovie.h"

#include "MovieIcons.h"
#include "TradeMovieWriter.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

using TradeMovieWriter::scrollParts;
using TradeMovieWriter::Writer;

using MovieIcons::stockGauge;

// The goods icon with its frames (each showing its good's picture) and the production mark.
void goodIcon(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 48, 48);
    w.open("button_set", 0, 0, 48, 48);
    w.open("icon", 0, 0, 48, 48);
    w.line(MovieIcons::goodsFrames());
    // The starting picture is that of "holz"; the frames before it switch to the other goods.
    w.line(MovieIcons::image("goods/holz", 0, 0, 48, 48));
    w.close();
    w.box("prod", 36, 0, 12, 12, "color=\"#40A040\"");
    w.close();
    w.close();
}

// One trade row (and the overlay, which looks like one): the good, the left party's marker and
// amount, the price with its coin, the right amount, the average prices and the hit mask.
void tradeRowBody(Writer& w)
{
    // Stays open on return, so that tradeRow can add its hit area and overlay its slider inside
    // it. Both close it before they close their own clip.
    w.open("button_set", 0, 0, 940, 56);
    w.stateFrames();
    goodIcon(w, "waren", 4, 4);
    stockGauge(w, "mengenanzeige_links", 60, 8);
    w.field("menge_links", 110, 16, 140, 24, 16, "#000000");
    w.field("durchschnitt_links", 260, 16, 120, 24, 16, "#000000");
    w.field("mctext", 400, 16, 120, 24, 16, "#000000");
    w.icon("icon_coin", 530, 14, 28, 28, "misc/coin");
    w.field("menge_rechts", 620, 16, 140, 24, 16, "#000000");
    w.field("durchschnitt_rechts", 780, 16, 120, 24, 16, "#000000");
}

void tradeRow(Writer& w, int index)
{
    // Rows are 56 high and 60 apart, so 4 rows of pixels separate them: row 1 starts at 60, row 9
    // at 540.
    w.open("list_item_" + std::to_string(index), 0, index * 60, 940, 56, "color=\"#E8D8B0\"");
    w.stateFrames();
    tradeRowBody(w);
    // The hit mask lies over the whole row, which shows through it.
    w.hitArea("button_mask", 0, 0, 940, 56);
    w.close();
    w.close();
}

void overlay(Writer& w)
{
    w.open("trade_overlay", 0, 0, 940, 56, "color=\"#F4E8C8\"");
    w.stateFrames();
    tradeRowBody(w);
    // The arrows stand just before the amounts: the left one ends at 86 + 24 = 110, where the left
    // amount starts, and the right one at 602, before 620.
    w.icon("arrow_right", 578, 16, 24, 24, "arrows/right");
    w.icon("arrow_left", 86, 16, 24, 24, "arrows/left");
    w.field("text_gesamt", 400, 60, 120, 20, 14, "#000000");
    // The total's label and its gold figure are separate. The figure is a text field within a clip
    // of its own, so it is reached one level deeper than the label.
    w.open("text_gold", 520, 60, 200, 20);
    w.field("mctext", 0, 0, 200, 20, 14, "#000000");
    w.close();
    w.open("slider", 110, 84, 720, 40, "color=\"#5A4A3A\"");
    w.iconButton("button_sub", 0, 8, 24, 24, "#7A4E24", "misc/minus", 3);
    w.iconButton("button_add", 696, 8, 24, 24, "#7A4E24", "misc/plus", 3);
    w.button("control_wheel", 28, 8, 664, 24, "#8A7A6A");
    // Both bars grow from the middle of the track, 28 + 664 / 2 = 360, and start with no width.
    // The knob is 77 wide, so 321 centres it there. A wider track needs all three positions moved.
    w.box("sliderbar_right", 360, 14, 0, 12, "color=\"#40A040\"");
    w.box("sliderbar_left", 360, 14, 0, 12, "color=\"#A04040\"");
    w.open("control_slider", 321, 4, 77, 32, "color=\"#C89030\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 77, 32);
    w.stateFrames();
    w.field("mctext", 0, 6, 77, 20, 14, "#000000");
    w.close();
    w.close();
    w.close();
    // Ends the clip opened in tradeRowBody; the close after it ends the overlay.
    w.close();
    w.close();
}

void tradePanel(Writer& w)
{
    // This clip has the same name as the root clip, so its full path holds "trade" twice, with
    // "dialog" between.
    w.open("trade", 0, 110, 1000, 800);
    // The switch button fills the gap between the two parties: the left panel ends at 450 and the
    // right one starts at 550, which leaves 20 on either side.
    w.iconButton("button_switch", 470, 10, 60, 40, "#7A4E24", "misc/switch", 4);
    // The parties: the left one's picture is its icon clip's, the right one's its panel's, by the
    // party the panel's frame names.
    for (const char* side : {"info_left", "info_right"}) {
        // Tells the sides apart by the letter after the five characters of "info_". Names with
        // another prefix length would break the test.
        const bool left = side[5] == 'l';
        w.open(side, left ? 20 : 550, 0, 430, 60, "color=\"#3A2A1A\"");
        if (left) {
            // Both sides have the same four labels in the same order. The left frames carry no
            // picture, since that side's picture is written separately as icon_left.
            w.frames({"stadt", "lager", "konvoi", "treck"});
        } else {
            w.line(MovieIcons::iconFrames({{"stadt", "towns/town"},
                                           {"lager", "buildings/depot"},
                                           {"konvoi", "hud/convoy"},
                                           {"treck", "buildings/cart_square"}},
                                          "party"));
            // Position 4, 8 inside the right panel is 554, 8 in the trade panel, which is where
            // icon_right is placed below. Moving one means moving the other.
            w.line(MovieIcons::image("hud/convoy", 4, 8, 44, 44, "party"));
        }
        w.field("name", 60, 4, 360, 24, 18);
        w.field("laderaum", 60, 32, 360, 24, 16);
        if (left) {
            w.icon("fass", 404, 34, 22, 22, "hud/cargo");
        }
        w.close();
    }
    // The left party's icon: the market's stock, or the office's average prices.
    w.open("icon_left", 24, 8, 44, 44);
    w.open("icon", 0, 0, 44, 44);
    // Starts with the town picture, the one that belongs to "stock".
    w.line(MovieIcons::iconFrames({{"stock", "towns/town"}, {"average", "buildings/depot"}}));
    w.line(MovieIcons::image("towns/town", 0, 0, 44, 44));
    w.close();
    w.close();
    // The right party's tooltip area over its picture.
    w.box("icon_right", 554, 8, 44, 44);
    w.open("waren_liste", 20, 80, 980, 700);
    // Ten rows of 60 make the 600 given to scrollParts, and 950 lies 10 to the right of the rows'
    // edge. A different number of rows needs a different height there.
    for (int i = 0; i < 10; ++i) {
        tradeRow(w, i);
    }
    scrollParts(w, 950, 600);
    // The overlay follows the rows so that it lies above whichever one it is moved over.
    overlay(w);
    w.close();
    w.close();
}

void goodsPanel(Writer& w)
{
    // Takes the same place as the trade panel, but its list has column heads, which cost 40 rows
    // at the top.
    w.open("waren", 0, 110, 1000, 800);
    w.field("text_info", 20, 0, 960, 30, 18);
    w.open("goodlist", 20, 40, 980, 720);
    // The columns' heads: stock, consumption and production, each an icon and its name.
    w.icon("icon_barrels", 304, 0, 32, 32, "hud/cargo");
    w.line(MovieIcons::caption("head_stock", "ID_GUI_COLUMN_STOCK", 340, 4, 120, 24, 14, "#F0E6D2", "left"));
    w.open("icon_barrel_minus", 504, 0, 32, 32);
    w.line(MovieIcons::image("hud/cargo", 0, 0, 32, 32));
    // The sign is a second picture in the lower right quarter of the barrel. It has a name of its
    // own, "mark", to keep it apart from the barrel's picture.
    w.line(MovieIcons::image("misc/minus", 16, 16, 16, 16, "mark"));
    w.close();
    w.line(MovieIcons::caption("head_consumption", "ID_GUI_COLUMN_CONSUMPTION", 540, 4, 130, 24, 14, "#F0E6D2",
                               "left"));
    w.open("icon_barrel_plus", 704, 0, 32, 32);
    w.line(MovieIcons::image("hud/cargo", 0, 0, 32, 32));
    w.line(MovieIcons::image("misc/plus", 16, 16, 16, 16, "mark"));
    w.close();
    w.line(MovieIcons::caption("head_production", "ID_GUI_COLUMN_PRODUCTION", 740, 4, 130, 24, 14, "#F0E6D2",
                               "left"));
    // Eleven rows begin below the heads: the last starts at 40 + 10 * 60 = 640 and ends at 696.
    // The 700 given to scrollParts is 40 + 11 * 60.
    for (int i = 0; i < 11; ++i) {
        w.open("list_item_" + std::to_string(i), 0, 40 + i * 60, 940, 56, "color=\"#E8D8B0\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 940, 56);
        w.stateFrames();
        // The good's clip is called "ware" in this list and "waren" in the trade rows, so code
        // that fills one cannot find the other by the same name.
        goodIcon(w, "ware", 4, 4);
        stockGauge(w, "stockmarker", 60, 8);
        w.field("mctext", 240, 16, 160, 24, 16, "#000000");
        // Frame 4 of the consumption's frame marks a stock short of it, frame 3 of the
        // production's a workshop working below its capacity.
        w.open("frame_text_1", 430, 10, 180, 36, "color=\"#D8C8A0\"");
        // The order counts, as the frames are also known by number: "low" is the third and "short"
        // the fourth. A label put in before them would shift both meanings.
        w.frames({"normal", "normal_2", "low", "short"});
        w.close();
        // The figure is written beside the frame, not inside it, and after it, so it stays on top
        // when the frame changes. It is inset by 10 on the left and right.
        w.field("text_consumption", 440, 16, 160, 24, 16, "#000000");
        w.open("frame_text_2", 630, 10, 180, 36, "color=\"#D8C8A0\"");
        w.frames({"normal", "normal_2", "low", "short"});
        w.close();
        w.field("text_production", 640, 16, 160, 24, 16, "#000000");
        w.close();
        w.close();
    }
    scrollParts(w, 950, 700);
    w.close();
    w.close();
}

void townPanel(Writer& w)
{
    w.open("towninfo", 0, 110, 1000, 800);
    // Light panels under the figures, which the screen writes in black; the section titles stand
    // on the window's dark background.
    const char* panel = "color=\"#E8D8B0\" border=\"#A89878\"";
    // The light panels come first, so that the icons and figures written later lie over them.
    w.box("panel_title", 16, -2, 968, 34, panel);
    w.box("panel_reputation", 16, 38, 468, 44, panel);
    w.box("panel_status", 16, 126, 468, 48, panel);
    w.box("panel_size", 16, 214, 468, 358, panel);
    w.box("panel_production", 516, 126, 468, 68, panel);
    w.box("panel_buildings", 516, 246, 468, 174, panel);
    w.box("panel_events", 516, 436, 468, 56, panel);
    w.field("title_towninfo", 20, 0, 960, 30, 20);
    w.open("ansehen", 20, 40, 300, 40);
    w.open("icon_reputation", 0, 0, 40, 40);
    w.icon("icon_positiv", 0, 0, 40, 40, "misc/reputation_up");
    // Shares its place with the positive icon and starts hidden, so that just one of the two
    // shows.
    w.icon("icon_negativ", 0, 0, 40, 40, "misc/reputation_down", "visible=\"0\"");
    w.close();
    w.field("mctext", 50, 8, 240, 24);
    w.close();
    w.field("title_status", 20, 90, 460, 30, 18);
    w.open("elemente_status", 20, 130, 460, 40);
    w.field("text_wealth", 0, 8, 300, 24);
    w.open("tendency", 310, 4, 32, 32);
    w.open("icon", 0, 0, 32, 32);
    // The trend starts on the right arrow, the picture of "norm".
    w.line(MovieIcons::iconFrames({{"norm", "arrows/right"}, {"up", "arrows/up"}, {"down", "arrows/down"}}));
    w.line(MovieIcons::image("arrows/right", 0, 0, 32, 32));
    w.close();
    w.close();
    w.iconButton("btn_wealth_info", 360, 4, 32, 32, "#7A4E24", "misc/info", 3);
    w.close();
    w.field("title_size", 20, 180, 460, 30, 18);
    // The three arrays are read with one index and must keep the same order and length. The
    // utilisation has to stay fourth: 220 + 3 * 44 = 352 is the row where its background is
    // placed.
    const char* icons[] = {"icon_people", "icon_worker", "icon_housegroup", "icon_house_utilization",
                           "icon_poor",   "icon_wealthy", "icon_rich"};
    const char* texts[] = {"text_citizens", "text_factory", "text_housing", "text_house_utilization",
                           "text_poor",     "text_wealthy", "text_rich"};
    const char* pictures[] = {"town/citizens", "town/workshops", "town/houses", "town/utilization",
                              "town/poor",     "town/wealthy",   "town/rich"};
    // The utilisation's background lies under its figure: yellow warns of full houses.
    w.open("text_bg_utilization", 60, 352, 208, 36, "color=\"#E8D8B0\"");
    // Only the yellow frame sets a colour; the normal one leaves the clip as it was opened.
    w.line("<frame label=\"normal\" stop=\"1\"/><frame label=\"yellow\" stop=\"1\"><set color=\"#F0C040\"/></frame>");
    w.close();
    for (int i = 0; i < 7; ++i) {
        w.icon(icons[i], 20, 220 + i * 44, 36, 36, pictures[i]);
        w.field(texts[i], 64, 226 + i * 44, 200, 24);
    }
    // Follows the seven rows above, which would continue at 220 + 7 * 44 = 528, but it is written
    // by itself because a change arrow and figure stand beside it.
    w.icon("icon_beggars", 20, 530, 36, 36, "town/beggars");
    w.field("text_beggars", 64, 536, 200, 24);
    w.open("icon_beggars_change", 270, 530, 36, 36);
    // Three arrows lie in one place and only the level one starts visible.
    w.icon("icon_normal", 0, 0, 36, 36, "arrows/right");
    w.icon("icon_increase", 0, 0, 36, 36, "arrows/up", "visible=\"0\"");
    w.icon("icon_decrease", 0, 0, 36, 36, "arrows/down", "visible=\"0\"");
    w.close();
    w.field("text_beggars_change", 314, 536, 160, 24);
    w.field("title_production", 520, 90, 460, 30, 18);
    w.open("goods", 520, 130, 460, 60);
    // Five goods, mat0 to mat4, are 48 wide and 60 apart; the last ends at 288 in a clip of 460.
    for (int i = 0; i < 5; ++i) {
        goodIcon(w, "mat" + std::to_string(i), i * 60, 6);
    }
    w.close();
    w.field("title_player_buildings", 520, 210, 460, 30, 18);
    w.open("elemente", 520, 250, 460, 140);
    const char* own[] = {"store", "factory", "housing"};
    const char* ownIcons[] = {"icon_somewhat", "icon_workshop", "icon_housegroup"};
    const char* ownPictures[] = {"buildings/depot", "town/workshops", "buildings/housing"};
    for (int i = 0; i < 3; ++i) {
        w.icon(ownIcons[i], 0, i * 44, 36, 36, ownPictures[i]);
        // The name is put together from the own array, as in text_player_store, while the icons
        // have their names in full. The three arrays must keep the same order.
        w.field(std::string("text_player_") + own[i], 44, 6 + i * 44, 200, 24);
    }
    w.close();
    w.field("text_player_office", 520, 390, 460, 24);
    w.open("event_icons", 520, 440, 460, 48);
    for (int i = 0; i < 11; ++i) {
        char name[16];
        // Numbers are padded to two digits, event_03 and event_10, so a lookup has to pad as well.
        // The name takes 8 characters and the closing zero, which fits the 16.
        std::snprintf(name, sizeof name, "event_%02d", i);
        w.open(name, i * 42, 0, 40, 40);
        w.open("icon", 0, 0, 40, 40);
        // Each of the eleven places has the frames of all eleven events, so any place can show any
        // event. The last place ends at 10 * 42 + 40 = 460, the clip's full width.
        w.line(MovieIcons::iconFrames({{"sea", "events/sea"},
                                       {"siege", "events/siege"},
                                       {"pest", "events/pest"},
                                       {"frozen", "events/frozen"},
                                       {"hunger", "events/hunger"},
                                       {"rats", "events/rats"},
                                       {"frost", "events/frost"},
                                       {"draught", "events/draught"},
                                       {"storm", "events/storm"},
                                       {"fire", "events/fire"},
                                       {"harbourfee", "events/harbourfee"}}));
        w.line(MovieIcons::image("events/sea", 0, 0, 40, 40));
        w.close();
        w.close();
    }
    w.close();
    w.close();
}

} // namespace

// Wraps the writer's output in the movie element by hand. The closing tag is appended to the same
// string the writer fills, so it may follow only after the root clip is closed.
std::string tradeMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiTrade\"/>");
    w.close();
    w.open("trade", 0, 0, 1920, 1200, "class=\"GuiTrade\"");
    w.frames({"Init"});
    w.open("dialog", 454, 141, 1012, 918);
    // The headline and the head buttons belong to this background clip and are reached through it,
    // while the three panels are its siblings and come later, above it.
    w.open("bg", 0, 0, 1012, 918, "color=\"#2B2118\"");
    w.field("headline", 200, 12, 600, 36, 24, "#DBBF7E");
    w.iconButton("button_exit", 956, 12, 40, 40, "#7A4E24", "misc/close", 5);
    w.iconButton("button_info", 906, 12, 40, 40, "#7A4E24", "misc/info", 5);
    w.open("buttons_oben", 20, 60, 700, 44);
    for (int i = 0; i < 3; ++i) {
        w.button("button_" + std::to_string(i), i * 230, 0, 220, 44, "#C8B088", true);
    }
    w.close();
    w.box("buttons_unten", 20, 870, 970, 40);
    // Spans the whole dialog and gets no colour, so it is there as an area and not as a picture.
    w.box("over_6", 0, 0, 1012, 918);
    w.close();
    // These two buttons are one pixel each, side by side in the corner, in the background's own
    // colour, so they don't stand out.
    w.button("button_tab", 0, 0, 1, 1, "#2B2118");
    w.button("button_shift", 1, 0, 1, 1, "#2B2118");
    tradePanel(w);
    goodsPanel(w);
    townPanel(w);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
