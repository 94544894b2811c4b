/*
 * Builds the XML of the trade-route editor's window as one string. The exported function opens the
 * dialog and calls one helper for the frame, one for the map and one for the lists, which in turn
 * calls a helper for each of its three columns. Small shared helpers draw the parts that recur,
 * such as good buttons, stop marks and value controls, so a change to one shows wherever it is
 * used. All append through the same Writer: a clip lands inside whichever clip is open at the
 * time, and later clips lie over earlier ones.
 */
#include "TradeRouteMovie.h"

#include "PictureClips.h"
#include "TradeMovieWriter.h"

#include <string>

namespace {

using PictureClips::iconButton;
using PictureClips::LabelledIcons;
using TradeMovieWriter::Writer;

constexpr const char* kWood = "#7A4E24";
constexpr const char* kParchment = "#E8D8B0";
constexpr int kTowns = 40;
constexpr int kFlags = 18;
constexpr int kStopRows = 18;
constexpr int kGoodsCells = 20;
constexpr int kGoodsColumns = 5;
constexpr int kSettingRows = 9;

// Each label serves twice, as the frame's name and as the picture's file name: "holz" gives the
// frame "holz" with the picture "goods/holz". Renaming one therefore needs a picture of the new
// name. There are 21 labels, one more than the 20 cells of a goods list.
constexpr const char* kGoodLabels[] = {"holz",  "ziegel", "getreide", "hanf",  "wolle",   "metalle",  "honig",
                                       "salz",  "mwaren", "met",      "tuch",  "bier",    "fisch",    "kleidung",
                                       "kaese", "pech",   "felle",    "fleisch", "wein",  "gewuerze", "leer"};

// A good's icon: its clip with a frame a good showing the good's picture, and the mark of a good
// made in the town.
void goodIcon(Writer& w, int x, int y)
{
    LabelledIcons frames;
    for (const char* good : kGoodLabels) {
        frames.emplace_back(good, std::string("goods/") + good);
    }
    PictureClips::labelledIcon(w, "icon", x, y, 40, 40, frames);
    // The mark covers the icon's upper right corner: from x + 30 it is 10 wide and ends with the
    // icon's 40.
    w.box("prod", x + 30, y, 10, 10, "color=\"#3A7A2A\"");
}


// A button whose state clip shows a good.
void goodButton(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 44, 44, "color=\"#C8B088\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 44, 44);
    w.stateFrames();
    goodIcon(w, 2, 2);
    w.close();
    w.close();
}

// The frame shared by both tabs: headline, info and exit, and the two captioned buttons. These
// buttons end at 52 + 40 = 92, just above the 100 where the map and the lists begin.
void background(Writer& w)
{
    w.open("bg", 0, 0, 1000, 860, "color=\"#2B2118\"");
    w.field("headline", 250, 8, 500, 36, 24, "#DBBF7E");
    iconButton(w, "button_info", 890, 8, 40, 40, kWood, "misc/info");
    iconButton(w, "button_exit", 940, 8, 40, 40, kWood, "misc/close");
    w.button("button_0", 20, 52, 200, 40, "#C8B088", true);
    w.button("button_1", 230, 52, 200, 40, "#C8B088", true);
    w.close();
}

// The map takes nearly the same place in the dialog as the lists, and neither is written hidden,
// so the movie itself does not settle which of the two shows.
void map(Writer& w)
{
    w.open("map", 40, 100, 919, 740, "color=\"#36506A\"");
    w.field("title", 10, 10, 600, 30, 18, "#DACFBB");
    iconButton(w, "button_info", 870, 8, 40, 40, kWood, "misc/info");
    w.button("button_delete", 700, 690, 210, 40, "#C8B088", true);
    w.open("towns", 0, 0, 919, 740);
    for (int i = 0; i < kTowns; ++i) {
        // Every town button is written at the origin, since the movie holds no town positions. The
        // clip around them has the map's origin and size, so a position on the map can be used
        // here unchanged.
        w.open("button_stadt_" + std::to_string(i), 0, 0, 20, 20, "color=\"#E8D8B0\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 20, 20);
        w.stateFrames();
        // picture() only returns the element's text, so it has to be passed to line() to reach the
        // movie.
        w.line(PictureClips::picture("towns/town", 2, 2, 16, 16));
        w.box("kontor", 12, 0, 8, 8, "color=\"#C03020\"");
        w.box("icon_cross", 0, 0, 20, 20, "color=\"#202020\" visible=\"0\"");
        w.close();
        w.close();
    }
    w.close();
    // Same origin and size as the towns' clip, so one position fits a town and its flag. Written
    // after the towns, the flags lie over them.
    w.open("flags", 0, 0, 919, 740);
    for (int i = 0; i < kFlags; ++i) {
        w.button("flag_" + std::to_string(i), 0, 0, 16, 16, "#D04030");
    }
    w.close();
    w.open("goods", 10, 690, 400, 44);
    // The screen writes the goods' note in black: it lies on parchment.
    w.box("ground", 0, 8, 400, 28, "color=\"" + std::string(kParchment) + "\"");
    w.field("mctext", 0, 10, 400, 24, 14);
    w.open("icons", 0, 0, 300, 44);
    for (int i = 0; i < 5; ++i) {
        // These clips keep the button_set level around the icon but get no state frames, unlike
        // goodButton: they only show a good. The fifth ends at 4 * 60 + 52 = 292, within the 300
        // of the icons' clip.
        w.open("ware_" + std::to_string(i), i * 60, 0, 52, 44);
        w.open("button_set", 0, 0, 52, 44);
        goodIcon(w, 6, 2);
        w.close();
        w.close();
    }
    w.close();
    w.close();
    w.close();
}

// A list of cells in rows and columns; background rows behind them when asked.
void cellList(Writer& w, const std::string& name, int x, int y, int cells, int columns, int cellWidth, int cellHeight,
              bool backgroundRows)
{
    // Rounds up so that a partly filled last row still counts: 20 cells in 5 columns give 24 / 5 =
    // 4 rows, 21 would give 5. columns must be at least 1.
    const int rows = (cells + columns - 1) / columns;
    w.open(name, x, y, columns * cellWidth, rows * cellHeight);
    if (backgroundRows) {
        for (int r = 0; r < rows; ++r) {
            w.box("bg_row_" + std::to_string(r), 0, r * cellHeight, columns * cellWidth, cellHeight,
                  "color=\"#3A2A1A\"");
        }
        w.box("bg_bottom", 0, rows * cellHeight, columns * cellWidth, 4, "color=\"#3A2A1A\"");
    }
    w.box("marker", 0, 0, 4, cellHeight, "color=\"#FFFFFF\"");
    for (int i = 0; i < cells; ++i) {
        // Cells fill row by row: cell 7 of 5 columns of 52 by 45 goes to column 2, row 1, at x
        // 104, y 45. The names keep the running index, whatever the number of columns.
        goodButton(w, "list_item_" + std::to_string(i), (i % columns) * cellWidth, (i / columns) * cellHeight);
    }
    w.close();
}

// A stop's marks: its ships are repaired there; it is passed without trading.
void stopMarks(Writer& w)
{
    // Used by the rows of the stop list and by the image dragged from them, so both carry the same
    // marks. They start at 160, right of the stop's name, which ends at 4 + 150 = 154.
    PictureClips::icon(w, "icon_repair", 160, 6, 22, 22, "misc/hull");
    PictureClips::labelledIcon(w, "icon_cancel", 190, 6, 22, 22, {{"normal", ""}, {"cancel", "misc/cancel"}});
}

void towns(Writer& w)
{
    w.open("towns", 20, 0, 230, 740);
    w.field("text_info", 0, 0, 180, 30, 16, "#DACFBB");
    iconButton(w, "button_info", 190, 0, 36, 36, kWood, "misc/info");
    // The 18 is the row count written out, so it has to change along with kStopRows. The list then
    // ends at 40 + 648 = 688 of the column's 740.
    w.open("list_towns", 0, 40, 230, 18 * 36);
    w.box("marker", 0, 0, 220, 3, "color=\"#FFFFFF\"");
    for (int i = 0; i < kStopRows; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * 36, 220, 34, "color=\"" + std::string(kParchment) + "\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 220, 34);
        w.stateFrames();
        w.field("mctext", 4, 6, 150, 22, 14, "#000000");
        stopMarks(w);
        w.close();
        w.close();
    }
    w.close();
    w.close();
}

// Stacks the three goods lists, each under its label. A list of 4 rows is 4 * 45 = 180 high plus a
// bottom strip of 4, so the first runs from 106 to 290, exactly where the next label bar starts. A
// further row in any list means moving everything below it.
void goods(Writer& w)
{
    w.open("goods", 270, 0, 300, 740);
    w.field("text_info", 0, 0, 250, 30, 16, "#DACFBB");
    iconButton(w, "button_info", 260, 0, 36, 36, kWood, "misc/info");
    // The stop's switches, each with the mark it sets on the stop beside it.
    iconButton(w, "switch1", 0, 36, 36, 36, "#C8B088", "misc/ok");
    PictureClips::icon(w, "icon_hammer", 40, 39, 30, 30, "misc/hull");
    iconButton(w, "switch2", 80, 36, 36, 36, "#C8B088", "misc/ok");
    PictureClips::icon(w, "icon_cancel", 120, 39, 30, 30, "misc/cancel");
    PictureClips::captionButton(w, "button_copy", 160, 36, 136, 36, "#C8B088", "ID_GUI_TRADE_ROUTE_COPY", "#000000", 14);
    // The lists' labels, which the screen writes in black, lie on parchment.
    w.box("ground_notrade", 0, 80, 260, 24, "color=\"" + std::string(kParchment) + "\"");
    w.field("text_notrade", 0, 80, 260, 24, 14);
    cellList(w, "list_notrade", 0, 106, kGoodsCells, kGoodsColumns, 52, 45, true);
    w.open("elemente_auto", 0, 290, 300, 34);
    w.box("ground", 0, 2, 204, 28, "color=\"" + std::string(kParchment) + "\"");
    w.field("mctext", 0, 4, 200, 24, 14);
    iconButton(w, "button_up", 210, 0, 34, 30, kWood, "arrows/up");
    iconButton(w, "button_down", 250, 0, 34, 30, kWood, "arrows/down");
    w.close();
    cellList(w, "list_auto", 0, 324, kGoodsCells, kGoodsColumns, 52, 45, true);
    w.open("elemente_vorgaben", 0, 510, 300, 34);
    w.box("ground", 0, 2, 204, 28, "color=\"" + std::string(kParchment) + "\"");
    w.field("mctext", 0, 4, 200, 24, 14);
    iconButton(w, "button_up", 210, 0, 34, 30, kWood, "arrows/up");
    iconButton(w, "button_down", 250, 0, 34, 30, kWood, "arrows/down");
    w.close();
    cellList(w, "list_vorgaben", 0, 544, kGoodsCells, kGoodsColumns, 52, 45, true);
    w.close();
}

// The source switch of a row or of the whole panel: the town's icon or the office's.
void stockButton(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 36, 36, "color=\"" + std::string(kWood) + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 36, 36);
    w.stateFrames();
    // Both icons share one place and neither starts hidden; the movie leaves the choice between
    // them open.
    PictureClips::icon(w, "icon_stadt", 4, 4, 28, 28, "towns/town");
    PictureClips::icon(w, "icon_kontor", 4, 4, 28, 28, "towns/office");
    w.close();
    w.close();
}

// A minus and a plus button with the value between them. Each side takes 56 / 2 = 28, a button of
// 24 and a gap of 4, so a width of 120 leaves 64 for the value; width must stay above 56.
void valueControl(Writer& w, const std::string& name, int x, int y, int width)
{
    w.open(name, x, y, width, 36);
    w.open("elemente", 0, 0, width, 36);
    iconButton(w, "button_sub", 0, 6, 24, 24, kWood, "misc/minus");
    iconButton(w, "button_add", width - 24, 6, 24, 24, kWood, "misc/plus");
    w.close();
    // The value on its light field; the mouse catcher over it lets it show.
    w.box("field", 28, 2, width - 56, 32, "color=\"#F4E8C8\"");
    w.hitArea("button_mask", 28, 2, width - 56, 32);
    w.field("mctext", 28, 8, width - 56, 20, 14, "#000000");
    w.close();
}

// The rows for the single goods, their scroll parts, and below them the buttons for all rows. A
// row places its parts side by side in its 340: the good to 46, the source switch to 86, the
// amount from 92 to 212 and the price from 216 to 336.
void settings(Writer& w)
{
    w.open("settings", 590, 0, 370, 740);
    w.field("text_info", 0, 0, 280, 30, 16, "#DACFBB");
    iconButton(w, "button_info", 330, 0, 36, 36, kWood, "misc/info");
    w.open("direction", 290, 0, 36, 36);
    PictureClips::labelledIcon(w, "icon", 0, 0, 36, 36, {{"left", "arrows/left"}, {"right", "arrows/right"}});
    w.close();
    PictureClips::icon(w, "icon_barrels", 100, 40, 30, 30, "misc/chest");
    w.field("text_min", 190, 40, 150, 30, 14);
    PictureClips::icon(w, "icon_gold", 160, 40, 30, 30, "misc/coin");
    w.open("vorgaben_liste", 0, 76, 370, kSettingRows * 60);
    for (int i = 0; i < kSettingRows; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * 60, 340, 56, "color=\"" + std::string(kParchment) + "\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 340, 56);
        w.stateFrames();
        goodButton(w, "icon_ware", 2, 6);
        stockButton(w, "button_stock", 50, 10);
        valueControl(w, "menge", 92, 10, 120);
        valueControl(w, "preis", 216, 10, 120);
        w.box("preis_text", 216, 46, 120, 8);
        w.close();
        w.close();
    }
    TradeMovieWriter::scrollParts(w, 344, kSettingRows * 60);
    w.close();
    // Follows the list's height, so more rows push both button lines down: 76 + 540 + 8 = 624 now,
    // with the second line ending at 624 + 44 + 36 = 704 of 740. A tenth row would end it at 764,
    // past the panel.
    const int buttonsY = 76 + kSettingRows * 60 + 8;
    // Every row's amount and price at once.
    iconButton(w, "button_menge_plus", 0, buttonsY, 56, 36, kWood, "misc/plus");
    iconButton(w, "button_menge_minus", 60, buttonsY, 56, 36, kWood, "misc/minus");
    PictureClips::captionButton(w, "button_menge_max", 120, buttonsY, 56, 36, kWood, "ID_GUI_TRADE_ROUTE_AMOUNT_MAX",
                                "#F0E6D2", 14);
    iconButton(w, "button_preis_plus", 190, buttonsY, 56, 36, kWood, "misc/plus");
    iconButton(w, "button_preis_minus", 250, buttonsY, 56, 36, kWood, "misc/minus");
    PictureClips::captionButton(w, "button_preis_norm", 310, buttonsY, 56, 36, kWood, "ID_GUI_TRADE_ROUTE_PRICE_NORM",
                                "#F0E6D2", 14);
    // The rows have a button_stock too; the names do not clash because each lies in its own parent
    // clip.
    stockButton(w, "button_stock", 0, buttonsY + 44);
    w.button("button_mode", 60, buttonsY + 44, 300, 36, "#C8B088", true);
    w.close();
}

// Three columns side by side, at 20, 270 and 590, and after them the two drag images, so that
// these lie over whichever column the pointer crosses.
void lists(Writer& w)
{
    w.open("lists", 20, 100, 960, 740);
    towns(w);
    goods(w);
    settings(w);
    // The drag images follow the pointer while a row is dragged.
    w.open("town_marker", 0, 0, 220, 34);
    // Repeats the size, text field and marks of a row in list_towns, so the dragged image looks
    // like the row; a change to that row's layout belongs here as well.
    w.open("drag_element", 0, 0, 220, 34, "color=\"" + std::string(kParchment) + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 220, 34);
    w.stateFrames();
    w.field("mctext", 4, 6, 150, 22, 14, "#000000");
    stopMarks(w);
    w.close();
    w.close();
    w.close();
    w.open("good_marker", 0, 0, 44, 44);
    goodButton(w, "drag_element", 0, 0);
    w.close();
    w.close();
}

} // namespace

// Writes the shell around the helpers' clips. The dialog is centred: (1920 - 1000) / 2 = 460 and
// (1200 - 860) / 2 = 170, so a new size needs a new position. The two closes at the end belong to
// the dialog and the trade_route clip and must come before the end tag is added to the string.
std::string tradeRouteMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiTradeRoute\"/>");
    w.close();
    w.open("trade_route", 0, 0, 1920, 1200, "class=\"GuiTradeRoute\"");
    w.frames({"Init"});
    w.open("dialog", 460, 170, 1000, 860);
    background(w);
    map(w);
    lists(w);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
