#include "ConvoiListMovie.h"

#include "ClipWriter.h"
#include "IconArt.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// A clip tree written as XML, indented by depth.
class Writer : public ClipWriter<Writer> {
public:
    explicit Writer(std::string& out) : ClipWriter(out, 1) {}

    Writer& field(const std::string& name, int x, int y, int width, int height, int size = 16,
                  const std::string& colour = "#000000")
    {
        open(name, x, y, width, height);
        line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
             "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\"/>");
        return close();
    }
    // A button: its state frames, its state clip with an optional caption.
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
    // A button showing an icon of the set, inset by an eighth of its smaller side.
    Writer& iconButton(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                       const std::string& icon)
    {
        return ClipWriter::iconButton(name, x, y, width, height, colour, icon, std::min(width, height) / 8);
    }
    // A caption the screen never writes: a text field showing a string-table entry.
    Writer& caption(const std::string& name, int x, int y, int width, int height, const std::string& id,
                    int size = 16, const std::string& colour = "#000000", const char* align = "center")
    {
        open(name, x, y, width, height);
        line(IconArt::captionText(width, height, size, colour, id, align));
        return close();
    }
};

constexpr int kRowWidth = 634;
constexpr int kRowHeight = 60;
constexpr int kRowStep = 64;

// The row icon: ship types, the cart, the goods and the empty cell, each its picture.
void rowIcon(Writer& w, const std::string& name, int x, int y, int size, const char* shown)
{
    w.open(name, x, y, size, size);
    w.line(IconArt::shipTypeFrames() + IconArt::goodsFrames());
    w.line(IconArt::image(shown, 0, 0, size, size));
    w.close();
}

// A small icon whose "icon" child shows the convoy's picture (frame 1) or the cart train's (frame 2).
void smallIcon(Writer& w, const std::string& name, int x, int y, const char* convoy, const char* treck)
{
    w.open(name, x, y, 28, 28);
    w.open("icon", 0, 0, 28, 28);
    w.line(IconArt::frames({{"konvoi", convoy}, {"treck", treck}}));
    w.line(IconArt::image(convoy, 0, 0, 28, 28));
    w.close();
    w.close();
}

// The body of a row and of the summary button: the ship or cart icon with the condition bar, the
// name, the order with its icon, the counters and the hit mask over all.
void rowBody(Writer& w, int width, int kind)
{
    w.open("button_set", 0, 0, width, kRowHeight);
    w.stateFrames();
    // The hit mask lies under the row's parts, which take the mouse first; it has no face of its
    // own, so the row's face shows through it.
    w.open("button_mask", 0, 0, width, kRowHeight);
    w.stateFrames();
    w.open("button_set", 0, 0, width, kRowHeight);
    w.stateFrames();
    w.close();
    w.close();
    w.open("button_convoy", 4, 4, 52, 52);
    w.open("button_set", 0, 0, 52, 52);
    rowIcon(w, "icon", 0, 0, 44, "ships/ship2");
    w.open("bar_red", 0, 46, 93, 6, "color=\"#202020\"");
    w.box("mask", 0, 0, 93, 6, "color=\"#C02020\"");
    w.close();
    w.close();
    w.close();
    w.field("mctext", 104, 4, 190, 24, 16);
    w.open("aufgabe", 104, 32, 190, 24);
    // The order: sailing, on the road, at anchor, in a town, on a trade route, at the shipyard,
    // in battle, escorting, hunting as a pirate.
    w.open("icon", 0, 0, 24, 24);
    w.line(IconArt::frames({{"reise", "misc/sail"}, {"weg", "arrows/right"}, {"anker", "misc/anchor"},
                            {"stadt", "towns/town"}, {"route", "hud/trade_route"}, {"werft", "buildings/shipyard"},
                            {"kampf", "misc/cannon"}, {"schutz", "misc/shield"}, {"pirat", "misc/pirate"}}));
    w.line(IconArt::image("misc/sail", 0, 0, 24, 24));
    w.close();
    w.field("mctext", 28, 0, 162, 24, 14);
    w.close();
    // The counters of the kind: convoys, ships, cart trains, free carts.
    // Each counter: its icon clip, its pictures for a convoy and for a cart train, its text.
    struct Counter {
        const char* icon;
        const char* convoy;
        const char* treck;
        const char* text;
    };
    const Counter ship{"icon_ship", "ships/ship2", "ships/cart", "schiffe"};
    const Counter crew{"icon_crew", "misc/sailors", "misc/sailors", "besatzung"};
    const Counter cannon{"icon_cannon", "misc/cannon", "misc/guard", "kanonen"};
    const Counter barrels{"icon_barrels", "hud/cargo", "hud/cargo", "waren"};
    const Counter cart{"icon_cart", "ships/cart", "ships/cart", "karren"};
    const Counter soldier{"icon_soldier", "misc/guard", "misc/guard", "wachen"};
    const std::vector<Counter> counters[] = {
        {ship, crew, cannon, barrels},
        {cannon, barrels},
        {cart, soldier, barrels},
        {barrels},
    };
    int x = 300;
    for (const Counter& counter : counters[kind]) {
        smallIcon(w, counter.icon, x, 16, counter.convoy, counter.treck);
        w.field(counter.text, x + 30, 18, 48, 24, 14);
        x += 82;
    }
    w.close();
}

void scrollParts(Writer& w, int x, int height)
{
    w.iconButton("control_scrollup", x, 0, 24, 24, "#7A4E24", "arrows/up");
    w.iconButton("control_scrolldown", x, height - 24, 24, 24, "#7A4E24", "arrows/down");
    w.open("control_scrollbar", x, 24, 24, 100, "color=\"#7A4E24\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, 100);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.open("bar", 0, 0, 24, 100);
    w.frames({"Normal"});
    w.close();
    w.close();
    w.close();
}

// A column header that sorts the list: its caption and the arrow of the order it sorts in.
void sortButton(Writer& w, const char* name, int x, int width, const char* caption)
{
    w.open(name, x, 0, width, 32, "color=\"#C8B088\"");
    w.stateFrames();
    w.open("button_set", 0, 0, width, 32);
    w.stateFrames();
    w.caption("mctext", 8, 4, width - 36, 24, caption, 16, "#000000", "left");
    w.open("arrow", width - 24, 6, 20, 20);
    w.line(IconArt::frames({{"none", nullptr}, {"up", "arrows/sort_up"}, {"down", "arrows/sort_down"}}));
    w.line(IconArt::image("arrows/sort_up", 0, 0, 20, 20));
    w.close();
    w.close();
    w.close();
}

void fleetList(Writer& w, const char* name, int kind)
{
    w.open(name, 20, 170, 700, 40 + 8 * kRowStep);
    if (kind == 0 || kind == 2) {
        sortButton(w, "button_textsort", 64, 220, "ID_GUI_FLEET_COLUMN_NAME");
        sortButton(w, "button_barrelsort", 300, 150, "ID_GUI_FLEET_COLUMN_CAPACITY");
        sortButton(w, "button_goldsort", 460, 150, "ID_GUI_FLEET_COLUMN_LOAD");
    }
    // The wheel area lies under the rows.
    w.button("control_wheel", 0, 40, 650, 8 * kRowStep, "#3A2A1A");
    for (int i = 0; i < 8; ++i) {
        w.open("list_item_" + std::to_string(i), 0, 40 + i * kRowStep, kRowWidth, kRowHeight, "color=\"#E8D8B0\"");
        w.stateFrames();
        rowBody(w, kRowWidth, kind);
        w.close();
    }
    scrollParts(w, 660, 40 + 8 * kRowStep);
    w.close();
}

void horizontalList(Writer& w, const char* name, int x, int y, int width)
{
    w.open(name, x, y, width, 44);
    w.iconButton("control_scrollleft", 0, 0, 40, 40, "#7A4E24", "arrows/left");
    w.button("control_listitem", 50, 0, width - 100, 40, "#C8B088", true);
    w.iconButton("control_scrollright", width - 40, 0, 40, 40, "#7A4E24", "arrows/right");
    w.close();
}

// A title and its value on one line.
void pair(Writer& w, const char* title, const char* value, int y)
{
    w.field(title, 10, y, 420, 24, 15);
    w.field(value, 440, y, 260, 24, 15);
}

void tradeRoutePage(Writer& w)
{
    w.open("handelsroute", 20, 116, 720, 760);
    horizontalList(w, "routenliste", 0, 0, 720);
    w.open("button_konvoi", 0, 56, kRowWidth, kRowHeight, "color=\"#E8D8B0\"");
    w.stateFrames();
    rowBody(w, kRowWidth, 0);
    w.close();
    w.field("text_stadt", 10, 126, 220, 24);
    w.field("text_zeit", 250, 126, 220, 24);
    w.field("text_fass", 490, 126, 220, 24);
    w.open("details", 0, 160, 720, 380, "color=\"#3A2A1A\"");
    w.field("text_details", 10, 4, 700, 26, 18, "#DACFBB");
    const char* titles[] = {"text_einkauf", "text_verkauf", "text_gewinn", "text_von_lager", "text_in_lager",
                            "text_bilanz", "text_lohnkosten", "text_reparaturen", "text_fahrt", "text_eingeladen",
                            "text_ausgeladen", "text_mittlere", "text_meiste"};
    const char* values[] = {"text_menge_einkauf", "text_menge_verkauf", "text_menge_gewinn", "text_menge_von",
                            "text_menge_in", "text_menge_bilanz", "text_menge_lohn", "text_menge_rep",
                            "text_menge_fahrt", "text_menge_ein", "text_menge_aus", "text_menge_mitte",
                            "text_menge_hoch"};
    for (int i = 0; i < 13; ++i) {
        pair(w, titles[i], values[i], 36 + i * 26);
    }
    w.close();
    w.open("result", 0, 550, 720, 130, "color=\"#3A2A1A\"");
    w.field("text_result", 10, 4, 700, 26, 18, "#DACFBB");
    pair(w, "text_gewinn", "text_menge_gewinn", 36);
    pair(w, "text_tage", "text_menge_tage", 64);
    pair(w, "text_schlacht", "text_menge_schlacht", 92);
    w.close();
    w.close();
}

void wareSlot(Writer& w, const std::string& name, int x, int y)
{
    w.open(name, x, y, 80, 76);
    w.open("icon", 16, 0, 48, 48);
    w.open("button_set", 0, 0, 48, 48);
    rowIcon(w, "icon", 0, 0, 48, "goods/leer");
    w.box("prod", 36, 0, 12, 12, "color=\"#40A040\"");
    w.close();
    w.close();
    w.field("mctext", 0, 52, 80, 22, 14);
    w.close();
}

void expeditionPage(Writer& w)
{
    w.open("expedition", 20, 116, 720, 760);
    horizontalList(w, "konvoiliste", 0, 0, 720);
    pair(w, "text_abgeschickt", "text_datum", 56);
    pair(w, "text_dauer", "text_tage", 84);
    pair(w, "text_ziel", "text_ort", 112);
    w.field("text_waren_export", 10, 146, 700, 24);
    for (int i = 0; i < 3; ++i) {
        wareSlot(w, "ware_export_" + std::to_string(i + 1), 10 + i * 90, 174);
    }
    w.field("text_auslastung_export", 300, 200, 200, 24);
    w.field("text_prozent_export", 510, 200, 100, 24);
    w.field("text_waren_import", 10, 256, 700, 24);
    for (int i = 0; i < 3; ++i) {
        wareSlot(w, "ware_import_" + std::to_string(i + 1), 10 + i * 90, 284);
    }
    w.field("text_auslastung_import", 300, 310, 200, 24);
    w.field("text_prozent_import", 510, 310, 100, 24);
    w.open("handel", 0, 370, 720, 200, "color=\"#3A2A1A\"");
    w.field("text_handel", 10, 4, 640, 26, 18, "#DACFBB");
    w.iconButton("button_info", 670, 2, 32, 32, "#7A4E24", "misc/info");
    w.field("text_verkauf", 10, 40, 340, 24);
    w.field("text_kauf", 370, 40, 340, 24);
    for (int i = 0; i < 3; ++i) {
        wareSlot(w, "ware_verkauf_" + std::to_string(i + 1), 10 + i * 110, 70);
        wareSlot(w, "ware_kauf_" + std::to_string(i + 1), 370 + i * 110, 70);
    }
    w.close();
    w.open("bilanz", 0, 590, 720, 120, "color=\"#3A2A1A\"");
    w.field("headline", 10, 4, 700, 26, 18, "#DACFBB");
    w.field("text_info", 10, 36, 700, 76, 16);
    w.close();
    w.close();
}

} // namespace

std::string convoiListMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    // The window's name, kept for the tools that tell the movies apart; never shown.
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiConvoiList\"/>");
    w.close();
    w.open("konvoiliste", 0, 0, 1920, 1200, "class=\"GuiConvoiList\"");
    w.frames({"Init"});
    w.open("dialog", 580, 140, 760, 912);
    w.open("bg", 0, 0, 760, 912, "color=\"#2B2118\"");
    w.field("headline", 80, 12, 600, 36, 24, "#DBBF7E");
    w.iconButton("button_exit", 704, 12, 40, 40, "#7A4E24", "misc/close");
    w.open("buttons_oben", 20, 60, 720, 44);
    for (int i = 0; i < 3; ++i) {
        w.button("button_" + std::to_string(i), i * 240, 0, 230, 44, "#C8B088", true);
    }
    w.close();
    w.box("buttons_unten", 20, 864, 720, 40);
    w.box("over_3", 0, 0, 760, 912);
    w.box("over_6", 0, 0, 760, 912);
    w.close();
    w.open("btns_switch", 20, 116, 720, 44);
    // The list switches: each its picture and the name of its list.
    struct Switch {
        const char* name;
        const char* icon;
        const char* caption;
    };
    const Switch switches[] = {{"btn_switch_convoy", "ships/ship4", "ID_GUI_FLEET_LIST_CONVOYS"},
                               {"btn_switch_ship", "ships/ship2", "ID_GUI_FLEET_LIST_SHIPS"},
                               {"btn_switch_treck", "ships/cart", "ID_GUI_FLEET_LIST_TRECKS"},
                               {"btn_switch_cart", "ships/cart", "ID_GUI_FLEET_LIST_CARTS"}};
    for (int i = 0; i < 4; ++i) {
        w.open(switches[i].name, i * 180, 0, 170, 44, "color=\"#C8B088\"");
        w.stateFrames();
        w.open("button_set", 0, 0, 170, 44);
        w.stateFrames();
        w.open("icon", 6, 6, 32, 32);
        w.line(IconArt::image(switches[i].icon, 0, 0, 32, 32));
        w.close();
        w.caption("mctext", 42, 10, 124, 24, switches[i].caption);
        w.close();
        w.close();
    }
    w.close();
    fleetList(w, "konvoiliste", 0);
    fleetList(w, "schiffliste", 1);
    fleetList(w, "treckliste", 2);
    fleetList(w, "karrenliste", 3);
    tradeRoutePage(w);
    expeditionPage(w);
    w.open("empty", 20, 170, 720, 600);
    w.field("text_info", 10, 200, 700, 60, 18, "#DACFBB");
    w.close();
    w.close();
    w.close();
    out += "</movie>\n";
    return out;
}
