/*
 * Builds the sea battle's screen as one XML string, which seaBattleHudMovie starts, fills through
 * a Writer and ends. The helpers append whole subtrees to that string in drawing order, closing
 * the clips they open, so the caller's own clip is current again when they return. Positions count
 * from the enclosing clip. Ship panels and scrolls share the status bars and order buttons, so the
 * same child names recur under different parents and are told apart just by the path to them.
 */
#include "SeaBattleHudMovie.h"

#include "HudArt.h"
#include "SeaBattleMovieWriter.h"

namespace {

using seabattle::Writer;
using HudArt::iconButton;
using HudArt::iconClip;

// The tactics' icons, tactic 0 first, and the ammunitions', ammunition 0 first.
constexpr const char* kTacticIcons[] = {"battle/tactic_attack", "misc/anchor", "battle/tactic_follow", "misc/shield",
                                        "battle/tactic_flee"};
// The positions in both icon arrays are the numbers in the button names, so reordering one changes
// which order a button pictures. The loops run to 5 and 3 and must match the arrays' lengths.
constexpr const char* kAmmoIcons[] = {"battle/ammo_round", "battle/ammo_chain", "battle/ammo_grape"};

// The three status bars (hull red, crew blue, sails white), each with its lost part.
void statusBars(Writer& w, int x, int y)
{
    w.open("status", x, y, 100, 30);
    const char* bars[] = {"mask_red", "mask_blue", "mask_white"};
    const char* colours[] = {"#C02020", "#2040C0", "#F0F0F0"};
    for (int i = 0; i < 3; ++i) {
        w.box(bars[i], 0, i * 10, 93, 8, std::string("color=\"") + colours[i] + "\"");
        // The lost part starts with no width at x 93, the right end of the full bar, so a fresh
        // bar shows no loss. Rows are 10 apart and 8 high, which fills the clip's 30.
        w.box(std::string(bars[i]) + "_change", 93, i * 10, 0, 8, "color=\"#F0C040\"");
    }
    w.close();
}

// The tactic buttons 0-4 and the ammunition buttons 0-2 stacked in one place each.
void orderButtons(Writer& w, int x, int y)
{
    // All five tactics take the same box and none is marked hidden in this call. The ammunition
    // column starts 40 further right, which leaves 8 between the two 32 wide columns.
    for (int j = 0; j < 5; ++j) {
        iconButton(w, "button_tactic_" + std::to_string(j), x, y, 32, 32, "#7A4E24", kTacticIcons[j], 3);
    }
    for (int j = 0; j < 3; ++j) {
        iconButton(w, "button_ammo_" + std::to_string(j), x + 40, y, 32, 32, "#6A5A3A", kAmmoIcons[j], 3);
    }
}

// A figure of a ship's panel the screen writes in dark letters: on a light band of its own over
// the dark sea.
void bandedField(Writer& w, const std::string& name, int x, int y, int width, int height)
{
    w.open(name, x, y, width, height);
    // The band is written before the text so that it lies beneath it.
    w.box("band", 0, 0, width, height, "color=\"#E8D8B0\" alpha=\"85\"");
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" size=\"14\" color=\"#000000\"/>");
    w.close();
}

// The cannon in the middle of a reload circle.
void reloadIcon(Writer& w) { iconClip(w, "icon", "misc/cannon", 8, 8, 20, 20); }

void shipPanel(Writer& w, int k)
{
    // Panels stand 150 apart and are 120 wide: ship_0 starts at x 200, ship_5 at 950.
    w.open("ship_" + std::to_string(k), 200 + k * 150, 500, 120, 200);
    // The top part lies above the panel's own origin: 500 - 180 puts it at 320 on the screen,
    // while the bottom part starts at 640. The space between them is left free.
    w.open("top", 0, -180, 120, 60);
    w.field("mctext", 0, 0, 30, 20, 14, "#FFFFFF");
    w.open("tactic", 30, 0, 80, 32);
    orderButtons(w, 0, 0);
    w.close();
    // The circle is made of two halves of 18 rows, each with a mask box of its own. The icon
    // follows them, centred by 8 + 20 + 8 = 36, and the flash comes last so that it covers the
    // whole circle.
    w.open("reload", 0, 24, 36, 36);
    w.open("oben", 0, 0, 36, 18, "color=\"#D0B070\"");
    w.box("maske1", 0, 0, 36, 18);
    w.close();
    w.open("unten", 0, 18, 36, 18, "color=\"#D0B070\"");
    w.box("maske2", 0, 0, 36, 18);
    w.close();
    reloadIcon(w);
    w.box("flash", 0, 0, 36, 36, "color=\"#FFFFFF\"");
    w.close();
    w.close();
    w.open("bottom", 0, 140, 120, 60);
    statusBars(w, 0, 0);
    w.open("elemente", 0, 32, 120, 24);
    bandedField(w, "text_kanonen", 0, 0, 50, 20);
    bandedField(w, "text_knoten", 60, 0, 60, 20);
    w.close();
    w.close();
    w.close();
}

// The ship's stars below its picture: each frame shows as many stars as its label counts.
void stars(Writer& w)
{
    // The label array below needs kStars + 1 entries, since the frames run from no star to all of
    // them. A larger count without more labels would read past the array.
    constexpr int kStars = 9;
    w.open("sterne", 0, 46, 80, 14, "color=\"#D0B070\"");
    const char* const counts[] = {"null", "eins", "zwei", "drei", "vier", "fuenf", "sechs", "sieben", "acht", "neun"};
    std::string frames;
    for (int count = 0; count <= kStars; ++count) {
        frames += std::string("<frame label=\"") + counts[count] + "\" stop=\"1\">";
        // Each frame sets all nine stars, the hidden ones too, so the result doesn't depend on the
        // frame shown before. For "drei", star_1 to star_3 get 1 and star_4 to star_9 get 0.
        for (int star = 1; star <= kStars; ++star) {
            frames += "<set target=\"star_" + std::to_string(star) + "\" visible=\"" + (star <= count ? "1" : "0") +
                      "\"/>";
        }
        frames += "</frame>";
    }
    w.line(frames);
    for (int star = 1; star <= kStars; ++star) {
        w.line("<image name=\"star_" + std::to_string(star) + "\" src=\"" + HudArt::iconFile("misc/star") +
               "\" x=\"" + std::to_string(1 + (star - 1) * 9) + "\" y=\"3\" width=\"8\" height=\"8\" visible=\"0\"/>");
    }
    w.close();
}

// The number n starts at 1, hence n - 1 in the position: the scrolls stand at y 269, 473 and 677.
// The clip's origin is the screen's right edge at 1920, so its pieces lie at negative x.
void scroll(Writer& w, int n)
{
    w.open("scroll_" + std::to_string(n), 1920, 269 + (n - 1) * 204, 260, 200);
    w.box("scroll_t", -260, 0, 260, 22, "color=\"#C8B088\"");
    w.box("scroll_m", -260, 22, 260, 138, "color=\"#E8D8B0\"");
    w.box("scroll_b", -260, 160, 260, 22, "color=\"#C8B088\"");
    // The mask covers rows 8 to 160 and the contents below take 24 to 158, so they fit inside it
    // with the scroll at full height.
    w.box("maske", -260, 8, 260, 152);
    w.open("elemente", -250, 24, 240, 134);
    w.open("button_schiff", 0, 0, 80, 60, "color=\"#8A6A3A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 80, 60);
    w.stateFrames();
    w.open("icon", 0, 0, 80, 44, "color=\"#6A4A2A\"");
    // Eight labels share six pictures: flusskogge uses kraier's, and kraveel uses holk's. The
    // picture written after the frames is schnigge's, the one shown at the start.
    w.line(HudArt::pictureFrames({{"schnigge", "ships/ship0"},
                                  {"kraier", "ships/ship1"},
                                  {"kogge", "ships/ship2"},
                                  {"holk", "ships/ship3"},
                                  {"hansekogge", "ships/ship4"},
                                  {"flusskogge", "ships/ship1"},
                                  {"kraveel", "ships/ship3"},
                                  {"karren", "buildings/cart_square"}}));
    HudArt::centredPicture(w, "ships/ship0", 80, 44, 2);
    w.close();
    stars(w);
    w.close();
    w.close();
    // "normal" and "sel" start at the same point, so they are two alternatives for one place: the
    // order buttons, or the three figures with their icons.
    w.open("normal", 90, 0, 150, 40);
    orderButtons(w, 0, 0);
    w.close();
    w.open("sel", 90, 0, 150, 60);
    const char* icons[] = {"icon_heart", "icon_crew", "icon_sails"};
    const char* pictures[] = {"misc/hull", "misc/sailors", "misc/sail"};
    const char* texts[] = {"text_health", "text_manschaft", "text_segel"};
    for (int i = 0; i < 3; ++i) {
        iconClip(w, icons[i], pictures[i], 0, i * 20, 18, 18);
        w.field(texts[i], 22, i * 20, 60, 18, 12);
    }
    w.close();
    iconClip(w, "icon_cannon", "misc/cannon", 0, 70, 18, 18);
    w.field("text_kanonen", 22, 70, 50, 18, 12);
    iconClip(w, "icon_knot", "misc/knot", 0, 92, 18, 18);
    w.field("text_knoten", 22, 92, 90, 18, 12);
    // The bars start at x 130, to the right of the cannon and knot figures, which end at 72 and
    // 112.
    statusBars(w, 130, 70);
    w.close();
    w.close();
}

// The right board: the minimap beside the column of the ship scrolls and the board's buttons
// below the scrolls, all above the options button of the shortest board (1024 rows).
void minimap(Writer& w)
{
    w.open("board_r", 1920, 0, 300, 1200);
    // Surrender and sea map share one place. Row 880 is just below the third scroll, which ends at
    // 677 + 200 = 877.
    iconButton(w, "button_surrender", -250, 880, 48, 48, "#7A4E24", "misc/surrender");
    iconButton(w, "button_seamap", -250, 880, 48, 48, "#4A6A7A", "hud/minimap");
    iconButton(w, "button_lock", -196, 880, 48, 48, "#7A4E24", "misc/lock");
    iconButton(w, "button_help", -142, 880, 48, 48, "#7A4E24", "misc/help");
    w.box("minimap_bg", -530, 776, 248, 186, "color=\"#1A2A3A\"");
    w.button("minimap", -530, 776, 248, 186, "#1A2A3A");
    w.box("minimap_frame", -530, 776, 248, 186);
    // This clip has the minimap's own rectangle, so a ship button's position is counted from the
    // minimap's corner.
    w.open("ships", -530, 776, 248, 186);
    for (int i = 0; i <= 6; ++i) {
        // The seventh button has a name instead of a number. Buttons 0 to 2 and this one are
        // green, 3 to 5 red, and all start in the minimap's corner.
        const std::string name = i < 6 ? "button_schiff_" + std::to_string(i) : "button_schiff_sel";
        w.open(name, 0, 0, 12, 12, i < 3 || i == 6 ? "color=\"#40C040\"" : "color=\"#C04040\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 12, 12);
        w.stateFrames();
        w.box("icon", 0, 0, 12, 12);
        w.open("bg", 0, 0, 12, 12);
        w.frames({"normal", "sel"});
        HudArt::picture(w, "ships/ship0", 0, 0, 12, 12);
        w.close();
        w.close();
        w.close();
    }
    w.close();
    w.close();
}

} // namespace

// The root clip must be closed before movieEnd is appended, because the Writer and the last lines
// add to the same string.
std::string seaBattleHudMovie()
{
    std::string out = seabattle::movieStart("GuiHudSeaBattle");
    Writer w(out);
    w.open("hud_sea", 0, 0, 1920, 1200, "class=\"GuiHudSeaBattle\"");
    w.frames({"Init"});
    w.open("board_l", 0, 1130, 300, 70, "color=\"#2B2118\"");
    iconButton(w, "button_minus", 10, 14, 40, 40, "#7A4E24", "speed/slower");
    w.field("zeit", 56, 22, 180, 24, 16, "#DBBF7E");
    iconButton(w, "button_plus", 242, 14, 40, 40, "#7A4E24", "speed/fast");
    w.close();
    // The origin is the screen's middle, 960, and the buttons run from -75 to 31 + 44 = 75, so the
    // group is centred. The speed group below uses the same span.
    w.open("top_a", 960, 10, 150, 48);
    iconButton(w, "button_a", -75, 0, 44, 44, "#6A5A3A", kAmmoIcons[0]);
    iconButton(w, "button_b", -22, 0, 44, 44, "#6A5A3A", kAmmoIcons[1]);
    iconButton(w, "button_c", 31, 0, 44, 44, "#6A5A3A", kAmmoIcons[2]);
    w.close();
    w.open("top_b", 960, 64, 150, 40);
    iconButton(w, "button_sub", -75, 0, 36, 36, "#7A4E24", "arrows/down");
    w.field("text_speed", -35, 8, 70, 22, 16, "#FFFFFF");
    iconButton(w, "button_add", 39, 0, 36, 36, "#7A4E24", "arrows/up");
    w.close();
    for (int k = 0; k < 6; ++k) {
        shipPanel(w, k);
    }
    for (int n = 1; n <= 3; ++n) {
        scroll(w, n);
    }
    minimap(w);
    iconButton(w, "button_options", 1885, 1167, 30, 30, "#7A4E24", "hud/options", 2);
    // Both overlays are written last in the root clip, so they come above the panels and scrolls.
    // The width follows from the buttons: the third ends at 4 + 2 * 46 + 40 = 136, plus a margin
    // of 4.
    w.open("ammo_overlay", 0, 0, 140, 48, "color=\"#3A2A1A\"");
    for (int j = 0; j < 3; ++j) {
        iconButton(w, "button_ammo_" + std::to_string(j), 4 + j * 46, 4, 40, 40, "#6A5A3A", kAmmoIcons[j]);
    }
    w.close();
    w.open("tactic_overlay", 0, 0, 230, 48, "color=\"#3A2A1A\"");
    for (int j = 0; j < 5; ++j) {
        iconButton(w, "button_tactic_" + std::to_string(j), 4 + j * 45, 4, 40, 40, "#7A4E24", kTacticIcons[j]);
    }
    w.close();
    w.close();
    out += seabattle::movieEnd();
    return out;
}
