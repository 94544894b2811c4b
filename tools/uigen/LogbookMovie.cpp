/*
 * Builds the logbook window as one XML string. logbookMovie writes the frame of the window and its
 * smaller panels itself and calls helpers for the larger panels and the repeated rows, all of them
 * appending through the same Writer. Icons that change with their content are made from label
 * tables: a lookup gives the picture for each label, and the clip gets one frame per label. The
 * seven panels take the same rectangle in the dialog, so their order matters where they overlap,
 * and each helper must close what it opens for the next panel to land beside it and not inside it.
 */
#include "LogbookMovie.h"

#include "PictureClips.h"
#include "TradeMovieWriter.h"

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

using PictureClips::LabelledIcons;
using TradeMovieWriter::Writer;

constexpr const char* kWood = "#7A4E24";

// Frame labels, which other code has to match letter for letter. Each advisor row writes the whole
// list into its town icon, so a name added here becomes a frame in all of them.
constexpr const char* kTownLabels[] = {
    "edinborough", "scarborough", "boston",   "london",  "bruegge",   "haarlem",     "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck",  "rostock", "ripen",     "flensburg",   "aalborg",   "naevsted",
    "bergen",      "stavanger",   "oslo",     "stockholm", "goeteborg", "malmoe",    "alhus",     "visby",
    "stettin",     "danzig",      "thorn",    "koenigsberg", "riga",   "reval",       "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",   "erfurt",  "posen",     "warschau",    "breslau",   "kaunas"};
// Each of these labels has an entry in shipIcon. One added here without an entry there still gets
// a frame, but with the fallback picture.
constexpr const char* kShipLabels[] = {"schnigge", "kraier", "kogge", "holk", "hansekogge", "flusskogge", "kraveel",
                                       "karren"};
// Each advisor row writes this list five times, once per event icon. The labels all have an entry
// in eventIcon.
constexpr const char* kEventLabels[] = {"sea",   "siege",  "pest",    "frozen",   "hunger", "rats",     "frost",
                                        "draught", "storm", "fire",   "harbourfee", "ship", "goods",    "worker",
                                        "depot", "prod",   "idle",    "shelter",  "poor",   "material", "health",
                                        "route", "stop",   "church",  "treck",    "cart"};

// The ships' pictures, small to large; the cart train's its own.
const char* shipIcon(const std::string& label)
{
    // Several labels may share a picture: "kraier" and "flusskogge" both give ship1, "kraveel" and
    // "holk" both give ship3. The search goes from the top and stops at the first match, so a
    // second entry for a label would never be reached.
    static const std::pair<const char*, const char*> kShips[] = {
        {"schnigge", "ships/ship0"}, {"kraier", "ships/ship1"},    {"flusskogge", "ships/ship1"},
        {"kogge", "ships/ship2"},    {"kraveel", "ships/ship3"},   {"holk", "ships/ship3"},
        {"hansekogge", "ships/ship4"}, {"karren", "buildings/cart_square"}};
    for (const auto& [ship, icon] : kShips) {
        if (label == ship) {
            return icon;
        }
    }
    // A label without an entry gets a middling ship, so the caller always has a picture name to
    // use. The pointers returned are to string literals and stay valid for the whole run.
    return "ships/ship2";
}

// What each advisor event shows.
const char* eventIcon(const std::string& label)
{
    static const std::pair<const char*, const char*> kEvents[] = {
        {"sea", "misc/anchor"},          {"siege", "misc/cannon"},        {"pest", "events/plague"},
        {"frozen", "events/ice"},        {"hunger", "events/hunger"},     {"rats", "events/rats"},
        {"frost", "events/frost"},       {"draught", "events/drought"},   {"storm", "events/storm"},
        {"fire", "events/fire"},         {"harbourfee", "misc/coin"},     {"ship", "ships/ship2"},
        {"goods", "misc/chest"},         {"worker", "events/worker"},     {"depot", "buildings/depot"},
        {"prod", "events/production"},   {"idle", "misc/hourglass"},      {"shelter", "buildings/housing"},
        {"poor", "events/poor"},         {"material", "goods/ziegel"},    {"health", "misc/hull"},
        {"route", "hud/trade_route"},    {"stop", "misc/cancel"},         {"church", "buildings/church"},
        {"treck", "buildings/trek_square"}, {"cart", "buildings/cart_square"}};
    for (const auto& [event, icon] : kEvents) {
        if (label == event) {
            return icon;
        }
    }
    // The general info picture stands in for an event that the table does not know.
    return "misc/info";
}

// A clip whose inner "icon" clip shows one picture a frame label.
void labelled(Writer& w, const std::string& name, int x, int y, int size, const char* const* labels, std::size_t count,
              const char* (*iconOf)(const std::string&))
{
    // Pairs each label with the picture iconOf returns for it, in table order. The array arrives
    // as a bare pointer, so count must be its true length; the callers take it from std::size. The
    // frames belong to the inner "icon" clip, so a label is set on name/icon and not on the outer
    // clip.
    LabelledIcons frames;
    for (std::size_t i = 0; i < count; ++i) {
        frames.emplace_back(labels[i], iconOf(labels[i]));
    }
    w.open(name, x, y, size, size);
    PictureClips::labelledIcon(w, "icon", 0, 0, size, size, frames);
    w.close();
}

// All towns look alike here. The label is still a parameter, though unused, because labelled
// expects a function of this form.
const char* townIcon(const std::string&) { return "towns/town"; }

// x is both the left edge of the scroll column and the width of the wheel area. With a height of
// 340 the lower arrow stands at 316 and the track takes the 292 between the arrows, so the height
// must be more than 48.
void logbookScrollParts(Writer& w, int x, int height)
{
    PictureClips::iconButton(w, "control_scrollup", x, 0, 24, 24, kWood, "arrows/up");
    PictureClips::iconButton(w, "control_scrolldown", x, height - 24, 24, 24, kWood, "arrows/down");
    w.open("control_scrollbar", x, 24, 24, height - 48, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, height - 48);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.open("bar", 0, 0, 24, height - 48);
    w.frames({"Normal"});
    w.close();
    w.close();
    w.close();
    // The wheel area lies over the rows, which show through it.
    w.hitArea("control_wheel", 0, 0, x, height);
}

// A plain list row: its state frames and the caption.
void textRow(Writer& w, int index, int width, int height)
{
    // Rows stand 4 apart whatever their height: at a height of 64, row 2 starts at 2 * 68 = 136.
    // The caption keeps 8 clear at the sides and 4 above and below.
    w.open("list_item_" + std::to_string(index), 0, index * (height + 4), width, height, "color=\"#E8D8B0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, height);
    w.stateFrames();
    w.field("mctext", 8, 4, width - 16, height - 8, 16, "#000000");
    w.close();
    w.close();
}

// A horizontal list: the arrows and the shown entry.
void horizontalList(Writer& w, const std::string& name, int x, int y, int width)
{
    // The arrows take 28 at either end and the entry fills the middle with gaps of 4. A width of
    // 400 puts the entry from 32 to 368 and the right arrow at 372; a width of 64 or less leaves
    // no entry.
    w.open(name, x, y, width, 36);
    PictureClips::iconButton(w, "control_scrollleft", 0, 4, 28, 28, kWood, "arrows/left");
    // The screen writes the entries in a light colour: the entry lies on a dark face.
    w.button("control_listitem", 32, 0, width - 64, 36, "#4A3826", true);
    PictureClips::iconButton(w, "control_scrollright", width - 28, 4, 28, 28, kWood, "arrows/right");
    w.close();
}

void advisorRow(Writer& w, int index)
{
    // Rows are 76 apart and 72 high, so the seven rows end at 6 * 76 + 72 = 528, within the list's
    // 540.
    w.open("list_item_" + std::to_string(index), 0, index * 76, 524, 72, "color=\"#E8D8B0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 524, 72);
    w.stateFrames();
    // The ship and the town icon take the very same spot and are both written, the town over the
    // ship.
    labelled(w, "icon_konvoi", 8, 8, 56, kShipLabels, std::size(kShipLabels), &shipIcon);
    labelled(w, "icon_town", 8, 8, 56, kTownLabels, std::size(kTownLabels), &townIcon);
    w.field("mctext", 72, 6, 440, 28, 16, "#000000");
    // Event icons are numbered from 1 and stand 40 apart, at x = 72, 112, 152, 192 and 232. Each
    // one holds all the event frames, so any event can appear in any place.
    for (int i = 1; i <= 5; ++i) {
        labelled(w, "icon_event_" + std::to_string(i), 72 + (i - 1) * 40, 36, 32, kEventLabels, std::size(kEventLabels),
                 &eventIcon);
    }
    // The mouse catcher over the row lets its icons and text show through.
    w.hitArea("button_mask", 0, 0, 524, 72);
    w.close();
    w.close();
}

void achievementRow(Writer& w, int index)
{
    // Uses the same step of 76 as the advisor rows but a width of 558, which ends just before the
    // scroll column at 562.
    w.open("list_item_" + std::to_string(index), 0, index * 76, 558, 72, "color=\"#E8D8B0\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 558, 72);
    w.stateFrames();
    PictureClips::icon(w, "icon", 8, 8, 56, 56, "misc/scroll");
    w.field("text_date", 72, 6, 120, 24, 14, "#000000");
    w.field("text_info", 200, 6, 250, 24, 14, "#000000");
    w.field("text_points", 460, 6, 90, 24, 14, "#000000");
    // The bar's text is a child of the bar, so it moves with it and is reached as
    // progress_bar/mctext.
    w.open("progress_bar", 72, 40, 400, 24, "color=\"#6A8A4A\"");
    w.field("mctext", 0, 0, 400, 24, 14, "#000000");
    w.close();
    w.close();
    w.close();
}

void missionPanel(Writer& w)
{
    w.open("auftraege", 20, 120, 1000, 720);
    w.open("mission_details", 380, 0, 600, 500);
    w.button("button_accept", 40, 440, 240, 44, "#C8B088", true);
    w.button("button_cancel", 320, 440, 240, 44, "#C8B088", true);
    w.open("scrolltext", 0, 0, 600, 420);
    w.open("mctext", 0, 0, 600, 420);
    // This text has no name, unlike the overlay's "textfeld", and is marked as multiline so that a
    // long mission text can wrap.
    w.line("<text width=\"600\" height=\"420\" size=\"16\" color=\"#F0E6D2\" multiline=\"1\"/>");
    w.close();
    w.close();
    w.close();
    w.open("list_missions", 0, 0, 360, 340);
    // Five rows, 64 apart, end at 4 * 64 + 60 = 316, inside the 340 high list. They are 330 wide
    // and leave 4 before the scroll parts.
    for (int i = 0; i < 5; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * 64, 330, 60, "color=\"#E8D8B0\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 330, 60);
        w.stateFrames();
        w.field("mctext", 64, 16, 250, 28, 16, "#000000");
        PictureClips::labelledIcon(w, "icon_avatar", 4, 4, 52, 52,
                                   {{"a1", "avatars/a1"}, {"a2", "avatars/a2"}, {"a3", "avatars/a3"},
                                    {"a4", "avatars/a4"}, {"a5", "avatars/a5"}, {"a6", "avatars/a6"},
                                    {"a7", "avatars/a7"}, {"a8", "avatars/a8"}});
        w.open("icon_status", 300, 20, 20, 20);
        PictureClips::labelledIcon(w, "icon", 0, 0, 20, 20, {{"none", ""}, {"ok", "misc/ok"}, {"fail", "misc/cancel"}});
        w.close();
        w.close();
        w.close();
    }
    logbookScrollParts(w, 334, 340);
    w.close();
    // Starts hidden, because it covers the same corner as the mission details, from x = 380.
    w.open("treasure_map", 380, 0, 600, 420, "visible=\"0\"");
    w.box("map", 20, 20, 560, 380, "color=\"#C8B088\"");
    w.box("icon_x", 0, 0, 20, 20, "color=\"#A04040\"");
    w.box("masks", 20, 20, 560, 380);
    // Nine parts cover the map in three rows of three, numbered from 1, hence the i - 1. Part 5 is
    // column 1, row 1, at x = 20 + 186 = 206 and y = 20 + 126 = 146. They are written after the
    // map and so lie over it.
    for (int i = 1; i <= 9; ++i) {
        w.box("part_" + std::to_string(i), 20 + ((i - 1) % 3) * 186, 20 + ((i - 1) / 3) * 126, 186, 126,
              "color=\"#8A6A3A\"");
    }
    w.close();
    w.close();
}

void resultPanel(Writer& w)
{
    w.open("bilanz", 20, 120, 1000, 720);
    w.open("einnahmen_ausgaben", 0, 0, 1000, 470);
    w.field("headline", 100, 0, 700, 32, 20, "#DACFBB");
    PictureClips::iconButton(w, "button_info", 940, 0, 36, 36, kWood, "misc/info");
    // The columns' heads: the period's picture and its name.
    PictureClips::icon(w, "icon_30", 580, 40, 36, 36, "misc/hourglass");
    PictureClips::tableField(w, "head_30", 620, 46, 120, 28, "ID_GUI_LOGBOOK_RESULT_DAYS_30", 16, "#DACFBB");
    PictureClips::icon(w, "icon_10", 760, 40, 36, 36, "misc/hourglass");
    PictureClips::tableField(w, "head_10", 800, 46, 120, 28, "ID_GUI_LOGBOOK_RESULT_DAYS_10", 16, "#DACFBB");
    // Ten rows, 38 apart: the last ends at 84 + 9 * 38 + 36 = 462, within 470. The numbers start
    // at 580 and 760, the same x as the two period icons above.
    for (int i = 0; i < 10; ++i) {
        w.open("chart_" + std::to_string(i), 0, 84 + i * 38, 1000, 36);
        w.field("text_name", 0, 4, 560, 28, 16);
        w.field("text_30", 580, 4, 160, 28, 16);
        w.field("text_10", 760, 4, 160, 28, 16);
        w.close();
    }
    w.close();
    w.open("konvois", 0, 480, 1000, 240);
    horizontalList(w, "list_mode", 300, 0, 400);
    // Fills two columns from left to right: entry 3 is column 1, row 1, at x = 500 and y = 84. The
    // names repeat those of the table above, so "konvois" is needed in the path to tell them
    // apart.
    for (int i = 0; i < 6; ++i) {
        w.open("chart_" + std::to_string(i), (i % 2) * 500, 44 + (i / 2) * 40, 490, 36);
        w.field("text_name", 0, 4, 360, 28, 16);
        w.field("text_value", 370, 4, 110, 28, 16);
        w.close();
    }
    w.close();
    w.close();
}

void statisticPanel(Writer& w)
{
    w.open("statistik", 20, 120, 1000, 720);
    horizontalList(w, "info", 300, 0, 400);
    // A second clip of the same name inside the first, and the graph below is a third. The graph
    // is therefore reached as statistik/statistik/statistik.
    w.open("statistik", 0, 50, 1000, 660);
    PictureClips::iconButton(w, "button_switch_horiz", 880, 560, 100, 40, kWood, "misc/switch");
    // The graph area's mouse catcher lies under the graph it reports on and lets it show.
    w.hitArea("button_statistik", 200, 93, 467, 337);
    w.open("statistik", 200, 60, 467, 404);
    w.box("norm_line", 0, 200, 467, 2, "color=\"#FFFFFF\"");
    w.close();
    w.open("text_vert", 20, 100, 160, 300);
    w.field("mctext", 0, 0, 160, 300, 16, "#6E4330");
    w.close();
    w.field("text_horiz", 200, 480, 467, 28, 16, "#6E4330");
    // The order matters: the loop takes left or right from whether i is even and top or bottom
    // from i < 2. Entry 2, "text_bottom_left", lands at x = 200 and y = 520.
    const char* corners[] = {"text_top_left", "text_top_right", "text_bottom_left", "text_bottom_right"};
    for (int i = 0; i < 4; ++i) {
        w.open(corners[i], i % 2 == 0 ? 200 : 500, i < 2 ? 20 : 520, 300, 28);
        w.field("mctext", 0, 0, 300, 28, 14);
        w.close();
    }
    w.close();
    w.close();
}

} // namespace

std::string logbookMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiLogbook\"/>");
    w.close();
    w.open("logbook", 0, 0, 1920, 1200, "class=\"GuiLogbook\"");
    w.frames({"Init"});
    // Centred on the board: 440 + 1040 + 440 = 1920 and 120 + 960 + 120 = 1200.
    w.open("dialog", 440, 120, 1040, 960);
    w.open("bg", 0, 0, 1040, 960, "color=\"#2B2118\"");
    w.field("headline", 200, 12, 640, 36, 24, "#DBBF7E");
    PictureClips::iconButton(w, "button_exit", 984, 12, 40, 40, kWood, "misc/close");
    PictureClips::iconButton(w, "button_info", 934, 12, 40, 40, kWood, "misc/info");
    w.open("buttons_oben", 20, 60, 690, 44);
    for (int i = 0; i < 3; ++i) {
        w.button("button_" + std::to_string(i), i * 230, 0, 220, 44, "#C8B088", true);
    }
    w.close();
    // Covers the third upper button exactly: that one starts at 20 + 2 * 230 = 480 and is 220 by
    // 44. Moving the buttons means moving this box too.
    w.box("over_3", 480, 60, 220, 44);
    w.open("buttons_unten", 20, 896, 1000, 44);
    for (int i = 0; i < 3; ++i) {
        w.button("button_" + std::to_string(i), i * 334, 0, 320, 44, "#C8B088", true);
    }
    w.close();
    w.close();
    w.open("berater", 20, 120, 1000, 720);
    w.field("text_info", 0, 0, 1000, 60, 16);
    w.open("list_berater", 200, 70, 560, 540);
    for (int i = 0; i < 7; ++i) {
        advisorRow(w, i);
    }
    logbookScrollParts(w, 530, 540);
    w.close();
    w.close();
    missionPanel(w);
    w.open("infos", 20, 120, 1000, 720);
    w.open("list_infos", 0, 0, 360, 360);
    for (int i = 0; i < 5; ++i) {
        textRow(w, i, 331, 64);
    }
    logbookScrollParts(w, 334, 360);
    w.close();
    w.open("info_details", 380, 0, 620, 700);
    w.open("scrolltext", 0, 0, 620, 700);
    // Narrower than its parent by 30, which leaves room for the two arrows at 594. This text has
    // arrows only, with neither a bar nor a wheel area.
    w.open("mctext", 0, 0, 590, 700);
    w.line("<text width=\"590\" height=\"700\" size=\"16\" color=\"#F0E6D2\" multiline=\"1\"/>");
    w.close();
    PictureClips::iconButton(w, "control_scrollup", 594, 0, 24, 24, kWood, "arrows/up");
    PictureClips::iconButton(w, "control_scrolldown", 594, 676, 24, 24, kWood, "arrows/down");
    w.close();
    w.close();
    w.close();
    resultPanel(w);
    statisticPanel(w);
    // The one panel of the seven that is written as hidden; the code showing it has to make it
    // visible.
    w.open("achievements", 20, 120, 1000, 720, "visible=\"0\"");
    w.open("achievements_info", 0, 0, 1000, 100);
    w.field("text_last", 0, 0, 300, 28, 16);
    w.field("text_date", 0, 32, 300, 28, 16);
    w.field("text_name", 320, 32, 400, 28, 16);
    w.field("text_points", 740, 32, 120, 28, 16);
    w.field("text_num", 880, 32, 100, 28, 16);
    w.close();
    w.open("list_achievements", 200, 110, 590, 540);
    for (int i = 0; i < 7; ++i) {
        achievementRow(w, i);
    }
    logbookScrollParts(w, 562, 540);
    w.close();
    w.close();
    w.open("empty", 20, 120, 1000, 720);
    w.open("bg_pic", 0, 0, 1000, 720, "color=\"#3A2A1A\"");
    // The mask ends at 650, where "abdeckung" begins, and the text written later ends there as
    // well: 600 + 50 = 650.
    w.box("mask", 0, 0, 1000, 650);
    w.box("abdeckung", 0, 650, 1000, 20);
    w.close();
    w.field("text_info", 100, 600, 800, 50, 18);
    w.close();
    w.close();
    w.close();
    // Must come after the last close, since it is added to the string directly and not through the
    // writer.
    out += "</movie>\n";
    return out;
}
