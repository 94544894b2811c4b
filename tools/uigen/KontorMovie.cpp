/*
 * Builds the trading office window as one XML string and returns it. kontorMovie writes the outer
 * movie tag, then hands a single Writer to one function per part of the window, and each appends
 * its clips to the same string. Nesting comes from the order of calls alone: what is written
 * between an open and its close becomes a child, placed relative to that parent, so a function
 * must close every clip it opens or the parts after it land inside the wrong clip. Clips written
 * later lie over earlier ones, as the good picker does over its list.
 */
#include "KontorMovie.h"

#include "ClipWriter.h"
#include "MovieIcons.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// A clip tree written as XML, indented by depth.
class Writer : public ClipWriter<Writer> {
public:
    // Writes into the caller's string, which must outlive the writer: kontorMovie appends the
    // closing movie tag to that same string after the last clip is closed.
    explicit Writer(std::string& out) : ClipWriter(out, 1) {}

    // Labels count from 1, and all frames go out as a single line. A count of 3 gives the labels
    // "1", "2" and "3"; a count of 0 or less leaves the text empty.
    Writer& numberedFrames(int count)
    {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            text += "<frame label=\"" + std::to_string(i) + "\" stop=\"1\"/>";
        }
        line(text);
        return *this;
    }
    // A text field: a clip holding the text element the screens write.
    Writer& field(const std::string& name, int x, int y, int width, int height, int size = 16,
                  const std::string& colour = "#000000")
    {
        // The inner text element has the same fixed name in each field, so one field is told from
        // another by its clip's name alone. The colour goes in as given and must hold no quote
        // character, which would end the attribute early.
        open(name, x, y, width, height);
        line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
             "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\"/>");
        return close();
    }
    // A self-aligning text field: its parent clip holds the "mctext" field.
    Writer& alignedField(const std::string& name, int x, int y, int width, int height)
    {
        // Puts the text one level deeper than field does: name, then "mctext", then "textfeld".
        // Code that fills such a field has to follow that longer path.
        open(name, x, y, width, height);
        field("mctext", 0, 0, width, height);
        return close();
    }
    // State frames are written twice, once for the outer clip that carries the colour and once for
    // the inner "button_set". The optional caption is a 20 high field centred in the height: a 44
    // high button puts it at (44 - 20) / 2 = 12. Without the caption flag there is no "mctext"
    // clip to write to.
    Writer& button(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                   bool caption = false)
    {
        open(name, x, y, width, height, "color=\"" + colour + "\"");
        stateFrames();
        open("button_set", 0, 0, width, height);
        stateFrames();
        if (caption) {
            field("mctext", 0, (height - 20) / 2, width, 20, 16);
        }
        close();
        return close();
    }
    // A button whose caption the movie has from the string tables (the screen writes none).
    Writer& captionButton(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                          const std::string& textId)
    {
        // Same two-level build as button, but the text is fixed by its id and named "label". It
        // keeps 4 clear on either side, so a width of 120 leaves 112 for the caption.
        open(name, x, y, width, height, "color=\"" + colour + "\"");
        stateFrames();
        open("button_set", 0, 0, width, height);
        stateFrames();
        line(MovieIcons::caption("label", textId, 4, 0, width - 8, height, 16, "#000000"));
        close();
        return close();
    }
    // A column's head: its icon (with a mark in its corner, if any) and, beside it, its name.
    Writer& columnHead(const std::string& name, int x, const std::string& icon, const std::string& mark,
                       const std::string& textId, int textWidth)
    {
        // The name is written after the icon's clip is closed, so it is a sibling called name +
        // "_name" and uses the parent's coordinates. For x = 120 the icon ends at 152 and the text
        // starts at 156. The mark fills the icon's lower right quarter, from 16 to 32 both ways.
        open(name, x, 0, 32, 32);
        line(MovieIcons::image(icon, 0, 0, 32, 32));
        if (!mark.empty()) {
            line(MovieIcons::image(mark, 16, 16, 16, 16, "mark"));
        }
        close();
        line(MovieIcons::caption(name + "_name", textId, x + 36, 4, textWidth, 24, 14, "#F0E6D2", "left"));
        return *this;
    }
};

constexpr const char* kPanel = "#E8D8B0";
constexpr const char* kWood = "#7A4E24";

// The goods icon with its frames, the production mark and, for the administrator's rows, the
// "add" mark.
void goodIcon(Writer& w, const std::string& name, int x, int y, bool addMark)
{
    w.open(name, x, y, 48, 48);
    w.stateFrames();
    w.open("button_set", 0, 0, 48, 48);
    w.stateFrames();
    w.open("icon", 0, 0, 48, 48);
    // The frames are those of goodsFrames; the one picture written after them is the same for each
    // use of this icon.
    w.line(MovieIcons::goodsFrames());
    w.line(MovieIcons::image("goods/holz", 0, 0, 48, 48));
    w.close();
    // Sits in the top right corner, as 36 + 12 = 48. The "add" mark below is centred instead: 12 +
    // 24 + 12 = 48.
    w.box("prod", 36, 0, 12, 12, "color=\"#40A040\"");
    if (addMark) {
        w.icon("icon_add", 12, 12, 24, 24, "misc/plus");
    }
    w.close();
    w.close();
}

// x does two jobs: it is the left edge of the 24 wide scroll column and also the width of the
// wheel area, so the rows must lie to its left. With a height of 640 the arrows stand at 0 and 616
// and the track fills the 592 between them. The height must be more than 48, or no track is left.
void scrollParts(Writer& w, int x, int height)
{
    w.iconButton("control_scrollup", x, 0, 24, 24, kWood, "arrows/up", 3);
    w.iconButton("control_scrolldown", x, height - 24, 24, 24, kWood, "arrows/down", 3);
    // The std::string starts the sum because two plain character pointers cannot be added.
    w.open("control_scrollbar", x, 24, 24, height - 48, std::string("color=\"") + kWood + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, 100);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.open("bar", 0, 0, 24, 100);
    w.frames({"Normal"});
    w.close();
    w.close();
    w.close();
    // The wheel's hit area lies over the rows: it draws nothing.
    w.open("control_wheel", 0, 0, x, height);
    w.stateFrames();
    w.open("button_set", 0, 0, x, height);
    w.stateFrames();
    w.close();
    w.close();
}

// A number control: minus and plus, the typed number and the hit area.
void valueControl(Writer& w, const std::string& name, int x, int y, int width)
{
    // The minus button keeps the left edge and the plus button the right, with the number's box
    // between them and a gap of 4 on both sides. A width of 260 gives a box from 28 to 232 and the
    // plus at 236. The width must be more than 56 for the box to have a size.
    w.open(name, x, y, width, 40);
    w.open("elemente", 0, 0, width, 40);
    w.iconButton("button_sub", 0, 8, 24, 24, kWood, "misc/minus", 3);
    w.iconButton("button_add", width - 24, 8, 24, 24, kWood, "misc/plus", 3);
    w.close();
    // The typed number's box, with the hit area over it.
    w.box("backdrop", 28, 4, width - 56, 32, "color=\"#F4E8C8\" border=\"#A89878\"");
    w.open("button_mask", 28, 4, width - 56, 32);
    w.stateFrames();
    w.open("button_set", 0, 0, width - 56, 32);
    w.stateFrames();
    w.close();
    w.close();
    w.field("mctext", 28, 10, width - 56, 20, 16);
    w.close();
}

// Fills the whole dialog, so its size has to stay equal to that of the "dialog" clip in
// kontorMovie. It is written first there, so that the pages lie over it.
void background(Writer& w)
{
    w.open("bg", 0, 0, 1012, 918, "color=\"#2B2118\"");
    w.field("headline", 200, 12, 600, 36, 24, "#DBBF7E");
    w.iconButton("button_exit", 956, 12, 40, 40, kWood, "misc/close", 5);
    w.iconButton("button_info", 906, 12, 40, 40, kWood, "misc/info", 5);
    // The over clips frame the picture: the third marks the top of its area, the sixth its foot.
    w.box("over_3", 0, 110, 1012, 4);
    // Buttons stand 233 apart, so the third ends at 466 + 220 = 686, inside the strip's 700. The
    // lower strip uses the same names, button_0 to button_2, and only the parent clip tells the
    // two sets apart.
    w.open("buttons_oben", 20, 60, 700, 44);
    for (int i = 0; i < 3; ++i) {
        w.button("button_" + std::to_string(i), i * 233, 0, 220, 44, "#C8B088", true);
    }
    w.close();
    w.open("buttons_unten", 20, 862, 700, 44);
    for (int i = 0; i < 3; ++i) {
        w.button("button_" + std::to_string(i), i * 233, 0, 220, 44, "#C8B088", true);
    }
    w.close();
    w.box("over_6", 0, 850, 1012, 4);
    w.close();
}

void picturePanels(Writer& w)
{
    // Fills the space between the two over clips exactly: 110 + 740 = 850, where "over_6" begins.
    // A change to one of these numbers needs the others changed with it.
    w.open("illu", 0, 110, 1012, 740);
    w.box("pic", 20, 0, 972, 740, "color=\"#5A4A3A\"");
    w.close();
    w.open("empty", 20, 110, 972, 200);
    w.box("pic", 0, 0, 972, 200, "color=\"#5A4A3A\"");
    w.field("text_info", 20, 20, 932, 30, 16, "#F0E6D2");
    w.close();
}

// The page is centred in the dialog: (1012 - 542) / 2 = 235. Its panel starts at -10 and is 20
// larger each way, which leaves a rim of 10 around the contents.
void privatePage(Writer& w)
{
    w.open("privat", 235, 150, 542, 700);
    w.box("panel", -10, -10, 562, 720, std::string("color=\"") + kPanel + "\"");
    w.field("text_info", 0, 0, 542, 40);
    w.open("titel", 0, 50, 542, 60);
    w.field("headline", 0, 0, 542, 28, 18, "#DACFBB");
    w.field("text_info", 0, 30, 542, 28);
    w.close();
    w.open("ehe", 0, 60, 542, 200);
    w.field("headline", 0, 0, 542, 28, 18, "#DACFBB");
    w.iconButton("button_info", 510, 0, 28, 28, kWood, "misc/info", 3);
    // Both portraits fill the same 120 by 150 spot and differ in how many frames they have, 8 and
    // 16. Their labels both start at "1", so a label means something only together with its clip.
    w.open("pic", 0, 40, 120, 150);
    w.open("husband", 0, 0, 120, 150, "color=\"#6A5A4A\"");
    w.numberedFrames(8);
    w.close();
    w.open("wife", 0, 0, 120, 150, "color=\"#6A5A4A\"");
    w.numberedFrames(16);
    w.close();
    w.close();
    w.field("text_info", 130, 40, 412, 150);
    w.close();
    w.open("heimatstadt", 0, 280, 542, 80);
    w.field("headline", 0, 0, 542, 28, 18, "#DACFBB");
    w.field("text_info", 0, 32, 542, 40);
    w.close();
    w.button("button_move", 121, 380, 300, 40, "#C8B088", true);
    w.close();
}

void resultPage(Writer& w)
{
    w.open("result", 20, 120, 972, 730);
    w.open("einnahmen_ausgaben", 0, 0, 972, 440);
    w.field("headline", 0, 0, 972, 28, 18, "#DACFBB");
    // The two periods' heads: the last 30 and the last 10 days.
    w.icon("icon_30", 610, 32, 32, 32, "office/calendar");
    w.line(MovieIcons::caption("icon_30_name", "ID_GUI_OFFICE_LAST_30_DAYS", 646, 36, 100, 24, 14, "#F0E6D2", "left"));
    w.icon("icon_10", 790, 32, 32, 32, "office/calendar");
    w.line(MovieIcons::caption("icon_10_name", "ID_GUI_OFFICE_LAST_10_DAYS", 826, 36, 100, 24, 14, "#F0E6D2", "left"));
    // Nine rows, 40 apart: the last starts at 72 + 8 * 40 = 392 and ends at 428, inside the
    // parent's 440.
    for (int c = 0; c < 9; ++c) {
        w.open("chart_" + std::to_string(c), 0, 72 + c * 40, 972, 36, std::string("color=\"") + kPanel + "\"");
        w.field("text_name", 10, 8, 560, 22);
        w.field("text_30", 590, 8, 130, 22);
        w.field("text_10", 770, 8, 130, 22);
        w.close();
    }
    w.close();
    w.open("buildings", 0, 450, 972, 200);
    w.field("headline", 0, 0, 972, 28, 18, "#DACFBB");
    for (int i = 0; i < 3; ++i) {
        for (const char* kind : {"building_", "people_"}) {
            // The first letter of the name picks the column: "building_" rows start at 0 and
            // "people_" rows at 496, which leaves 20 between them. Renaming either prefix can
            // change the side it lands on.
            const bool people = kind[0] == 'p';
            w.open(kind + std::to_string(i), people ? 496 : 0, 36 + i * 40, 476, 36,
                   std::string("color=\"") + kPanel + "\"");
            w.field("text_name", 10, 8, 330, 22);
            w.field("text_value", 350, 8, 116, 22);
            w.close();
        }
    }
    w.close();
    w.button("button_fire", 336, 670, 300, 40, "#C8B088", true);
    w.close();
}

void storePage(Writer& w)
{
    w.open("store", 20, 380, 972, 470);
    w.open("lagerraum", 0, 0, 972, 300);
    w.box("panel", 0, 32, 972, 244, std::string("color=\"") + kPanel + "\"");
    w.field("headline", 0, 0, 972, 28, 18, "#DACFBB");
    for (int i = 1; i <= 6; ++i) {
        // The longest name, such as "text_value_06", takes 13 characters and the closing zero, so
        // 16 is enough. The buffer is used again for the second name, which works because field
        // takes a std::string made from it at the call.
        char name[16];
        const int y = 36 + (i - 1) * 40;
        std::snprintf(name, sizeof name, "text_desc_%02d", i);
        w.field(name, 10, y, 600, 24);
        std::snprintf(name, sizeof name, "text_value_%02d", i);
        // The second and sixth values are aligned fields, so their text lies under an extra
        // "mctext" clip, while the other four hold it directly.
        if (i == 2 || i == 6) {
            w.alignedField(name, 700, y, 200, 24);
        } else {
            w.field(name, 700, y, 200, 24);
        }
    }
    w.close();
    w.open("wachpersonal", 0, 300, 972, 170);
    w.box("panel", 0, 28, 972, 130, std::string("color=\"") + kPanel + "\"");
    w.field("headline", 0, 0, 972, 28, 18, "#DACFBB");
    // The zero is part of the literal, so this naming keeps two digits only up to 9. Rows stand at
    // 36, 80 and 124; the values on the right follow them, with the guard list in the place of a
    // first value.
    for (int i = 1; i <= 3; ++i) {
        w.field("text_desc_0" + std::to_string(i), 10, 36 + (i - 1) * 44, 600, 24);
    }
    // The guard count between its arrows: the left arrow adds a guard, so it stands on the right.
    w.open("listfield", 700, 30, 200, 40);
    w.iconButton("control_scrollright", 0, 4, 32, 32, kWood, "misc/minus", 4);
    w.button("control_listitem", 40, 0, 120, 40, "#5A4A3A", true);
    w.iconButton("control_scrollleft", 168, 4, 32, 32, kWood, "misc/plus", 4);
    w.close();
    w.alignedField("text_value_02", 700, 80, 200, 24);
    w.field("text_value_03", 700, 124, 200, 24);
    w.close();
    w.close();
}

void goodsPage(Writer& w)
{
    w.open("goods", 20, 120, 972, 730);
    w.open("info", 0, 0, 972, 70);
    w.box("panel", 0, 30, 972, 38, std::string("color=\"") + kPanel + "\"");
    w.field("headline", 0, 0, 972, 28, 18, "#DACFBB");
    w.field("text_info", 0, 32, 972, 34);
    w.close();
    w.open("goodlist", 0, 80, 972, 650);
    w.columnHead("icon_barrels", 120, "hud/cargo", "", "ID_GUI_COLUMN_STOCK", 140);
    w.columnHead("icon_consumption", 420, "hud/cargo", "misc/minus", "ID_GUI_COLUMN_CONSUMPTION", 140);
    w.columnHead("icon_production", 700, "hud/cargo", "misc/plus", "ID_GUI_COLUMN_PRODUCTION", 140);
    // Eleven rows, 54 apart: the last runs from 580 to 630, within the 640 given to scrollParts.
    // Rows are 930 wide and stop 10 short of the scroll column at 940.
    for (int i = 0; i < 11; ++i) {
        w.open("list_item_" + std::to_string(i), 0, 40 + i * 54, 930, 50, std::string("color=\"") + kPanel + "\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 930, 50);
        w.stateFrames();
        goodIcon(w, "ware", 4, 1, false);
        w.field("mctext", 60, 14, 200, 22);
        // These coloured faces are written before the two texts at the same x, 360 and 640, so
        // that the numbers lie on top of them.
        for (int k = 1; k <= 2; ++k) {
            w.open("frame_text_" + std::to_string(k), k == 1 ? 360 : 640, 6, 200, 38, "color=\"#C8B088\"");
            w.frames({"disable", "yellow", "red", "normal"});
            w.close();
        }
        w.field("text_consumption", 360, 14, 200, 22);
        w.field("text_production", 640, 14, 200, 22);
        w.close();
        w.close();
    }
    scrollParts(w, 940, 640);
    w.close();
    w.close();
}

// Builds one row from the shared parts. "menge" and "preis" contain clips of the same names, so
// the parent's name is needed to reach the right one.
void administratorRow(Writer& w, int index)
{
    w.open("list_item_" + std::to_string(index), 0, 40 + index * 56, 930, 52, std::string("color=\"") + kPanel + "\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 930, 52);
    w.stateFrames();
    goodIcon(w, "ware", 4, 2, true);
    valueControl(w, "menge", 150, 6, 260);
    valueControl(w, "preis", 520, 6, 220);
    w.iconButton("button_lock", 860, 10, 32, 32, kWood, "office/lock", 4);
    w.close();
    w.close();
}

void administratorPage(Writer& w)
{
    w.open("verwalter", 20, 0, 972, 740);
    w.open("info", 0, 130, 972, 110);
    w.box("panel", 0, 30, 972, 70, std::string("color=\"") + kPanel + "\"");
    w.field("headline", 0, 0, 972, 28, 18, "#DACFBB");
    w.field("text_info", 40, 34, 892, 60);
    w.iconButton("button_info", 940, 0, 28, 28, kWood, "misc/info", 3);
    w.close();
    w.open("goodlist", 0, 240, 972, 560);
    w.columnHead("icon_barrels", 250, "hud/cargo", "", "ID_GUI_COLUMN_AMOUNT", 100);
    // Not a columnHead, because the text beside this icon is a field for the screen to write and
    // not a fixed caption.
    w.icon("icon_cost", 600, 0, 32, 32, "misc/coin");
    w.field("text_minmax", 640, 4, 160, 24);
    for (int i = 0; i < 9; ++i) {
        administratorRow(w, i);
    }
    scrollParts(w, 940, 540);
    // The good picker: four rows of five goods over the list.
    w.open("warenliste", 40, 100, 290, 236, "color=\"#3A2A1A\"");
    // The row backgrounds go first so that the cells lie over them. They run from 4 to 228 in
    // steps of 56, the same step the cells use.
    for (int row = 0; row < 4; ++row) {
        w.box("bg_row_" + std::to_string(row), 0, 4 + row * 56, 290, 56);
    }
    // Cells are numbered row by row: the remainder by 5 gives the column and the quotient the row.
    // Cell 7 is column 2, row 1, at x = 6 + 2 * 56 = 118 and y = 6 + 56 = 62.
    for (int cell = 0; cell < 20; ++cell) {
        w.open("list_item_" + std::to_string(cell), 6 + (cell % 5) * 56, 6 + (cell / 5) * 56, 52, 52,
               std::string("color=\"") + kPanel + "\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 52, 52);
        w.stateFrames();
        w.open("icon", 2, 2, 48, 48);
        w.line(MovieIcons::goodsFrames());
        w.line(MovieIcons::image("goods/holz", 0, 0, 48, 48));
        w.close();
        w.box("prod", 38, 2, 12, 12, "color=\"#40A040\"");
        w.field("mctext", 0, 52, 52, 1, 8);
        w.close();
        w.close();
    }
    w.box("bg_bottom", 0, 230, 290, 6);
    w.close();
    w.close();
    w.button("button_mode", 120, 670, 300, 40, "#C8B088", true);
    // Copy and paste have fixed texts, so they carry their caption with them; the mode button's
    // caption is a field, which can be written while the window is in use.
    w.captionButton("button_copy", 600, 670, 120, 40, "#C8B088", "ID_GUI_OFFICE_ADMIN_COPY");
    w.captionButton("button_paste", 740, 670, 120, 40, "#C8B088", "ID_GUI_OFFICE_ADMIN_PASTE");
    w.close();
}

} // namespace

std::string kontorMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiKontor\"/>");
    w.close();
    w.open("kontor", 0, 0, 1920, 1200, "class=\"GuiKontor\"");
    w.frames({"Init"});
    // Centred on the board: 454 + 1012 + 454 = 1920 and 141 + 918 + 141 = 1200.
    w.open("dialog", 454, 141, 1012, 918);
    background(w);
    // The next office: its picture and its name.
    w.open("button_next_town", 740, 60, 180, 44, "color=\"#C8B088\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 180, 44);
    w.stateFrames();
    w.line(MovieIcons::image("towns/office", 6, 6, 32, 32));
    w.line(MovieIcons::caption("label", "ID_GUI_OFFICE_NEXT_TOWN", 42, 0, 132, 44, 14, "#000000"));
    w.close();
    w.close();
    // One unit in size and in the background's own colour, so it does not stand out; the clip is
    // there under its name all the same.
    w.button("button_shift", 0, 0, 1, 1, "#2B2118");
    // The pages share the area below the upper buttons and are all written, none of them marked as
    // hidden here. Their order decides which lies on top where they overlap.
    picturePanels(w);
    privatePage(w);
    resultPage(w);
    storePage(w);
    goodsPage(w);
    administratorPage(w);
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
