/*
 * Builds the XML for the layer that covers the whole board: speed and chat buttons, messages, the
 * chat, a row of player pictures and two tooltips. mainOverlayMovie appends the parts in turn
 * through one Writer, and positions come from the constants below, so that the chat and the
 * picture row stay clear of each other at the bottom. Parts that are not wanted at the start are
 * written with visible="0" and wait to be shown. The tooltips come last and so lie over everything
 * else.
 */
#include "MainOverlayMovie.h"

#include "ClipWriter.h"
#include "HudArt.h"

#include <string>

namespace {

class Writer : public ClipWriter<Writer> {
public:
    explicit Writer(std::string& out) : ClipWriter(out, 1) {}

    // A text field: a clip holding the text element the screen writes.
    Writer& field(const std::string& name, int x, int y, int width, int height, int size, const std::string& colour,
                  bool multiline = false)
    {
        // The multiline attribute is added only on request, so fields are single-line unless the
        // caller asks for more.
        open(name, x, y, width, height);
        line("<text name=\"textfeld\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
             "\" size=\"" + std::to_string(size) + "\" color=\"" + colour + "\"" +
             (multiline ? " multiline=\"1\"" : "") + "/>");
        return close();
    }
    Writer& button(const std::string& name, int x, int y, int width, int height, const std::string& colour)
    {
        open(name, x, y, width, height, "color=\"" + colour + "\"");
        stateFrames();
        open("button_set", 0, 0, width, height);
        stateFrames();
        close();
        return close();
    }
    // A small icon: its state frames (it takes the focus for its tooltip) and the picture.
    Writer& icon(const std::string& name, int x, int y, int size, const std::string& picture)
    {
        open(name, x, y, size, size);
        stateFrames();
        HudArt::picture(*this, picture, 0, 0, size, size);
        return close();
    }
};

constexpr const char* kWood = "#7A4E24";
constexpr const char* kTownLabels[] = {
    "edinborough", "scarborough", "boston",   "london",    "bruegge",   "haarlem",   "groningen", "koeln",
    "bremen",      "hamburg",     "luebeck",  "rostock",   "ripen",     "flensburg", "aalborg",   "naevsted",
    "bergen",      "stavanger",   "oslo",     "stockholm", "goeteborg", "malmoe",    "alhus",     "visby",
    "stettin",     "danzig",      "thorn",    "koenigsberg", "riga",    "reval",     "helsinki",  "novgorod",
    "nimwegen",    "minden",      "berlin",   "erfurt",    "posen",     "warschau",  "breslau",   "kaunas"};
// Gives the labels "a1" to "a16" in each row's picture clip. Only labels are written there, with
// no picture among them.
constexpr int kAvatarPictures = 16;

constexpr int kChatWidth = 600;
constexpr int kChatRowHeight = 30;
constexpr int kHistoryHeight = 200;
// Leaves a gap of 8 under the history, which ends at 200. With the input's 32 the panel comes to
// 240.
constexpr int kInputY = 208;
constexpr int kInputHeight = 32;
// The chat panel's height; the overlay places it 60 above the bottom of the board.
constexpr int kChatHeight = kInputY + kInputHeight;

constexpr int kAvatarRowWidth = 110;
constexpr int kAvatarRowHeight = 50;
// The row's width plus a gap of 4. The list's width is worked out from it too, as 3 * 114 = 342.
constexpr int kAvatarRowStep = 114;

void chat(Writer& w)
{
    // The panel starts at 1200 - 300 = 900 and ends at 1140, just where the picture row begins.
    // The 1200 is the board's height and must follow the movie tag if that changes. The extra 40
    // in width holds the scroll column.
    w.open("network_chat", 20, 1200 - (kChatHeight + 60), kChatWidth + 40, kChatHeight);
    w.open("chat_list", 0, 0, kChatWidth, 5 * kChatRowHeight);
    for (int i = 0; i < 5; ++i) {
        w.open("list_item_" + std::to_string(i), 0, i * kChatRowHeight, kChatWidth, kChatRowHeight);
        w.stateFrames();
        w.open("button_set", 0, 0, kChatWidth, kChatRowHeight);
        w.stateFrames();
        w.field("mctext", 4, 4, kChatWidth - 8, kChatRowHeight - 8, 16, "#FFFFFF");
        w.close();
        w.close();
    }
    w.close();
    // Takes the same corner as the five-line list and is larger, so it starts hidden. It is
    // written after the list and covers it once shown.
    w.open("chat_history", 0, 0, kChatWidth + 40, kHistoryHeight, "visible=\"0\"");
    w.box("background", 0, 0, kChatWidth, kHistoryHeight, "color=\"#1E1A14\" alpha=\"80\"");
    w.open("mctext", 4, 4, kChatWidth - 8, kHistoryHeight - 8);
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(kChatWidth - 8) + "\" height=\"" +
           std::to_string(kHistoryHeight - 8) + "\" size=\"16\" color=\"#FFFFFF\" multiline=\"1\"/>");
    w.close();
    // The column at 608 is stacked without overlap: close from 0 to 24, up from 28 to 52, the
    // track from 52 to 176 and down from 176 to 200. The 76 taken from the height is the 52 above
    // the track and the 24 below it.
    HudArt::iconButton(w, "button_exit", kChatWidth + 8, 0, 24, 24, kWood, "misc/close", 2);
    HudArt::iconButton(w, "control_scrollup", kChatWidth + 8, 28, 24, 24, kWood, "arrows/up", 2);
    HudArt::iconButton(w, "control_scrolldown", kChatWidth + 8, kHistoryHeight - 24, 24, 24, kWood, "arrows/down", 2);
    w.open("control_scrollbar", kChatWidth + 8, 52, 24, kHistoryHeight - 76, "color=\"#5A3A1A\"");
    w.stateFrames();
    w.open("button_set", 0, 0, 24, kHistoryHeight - 76);
    w.stateFrames();
    w.box("hitmask", 0, 0, 24, 40);
    w.open("bar", 0, 0, 24, kHistoryHeight - 76);
    w.frames({"Normal"});
    w.close();
    w.close();
    w.close();
    // The wheel area over the history: transparent, so that the text shows.
    w.open("control_wheel", 0, 0, kChatWidth, kHistoryHeight);
    w.stateFrames();
    w.box("button_set", 0, 0, kChatWidth, kHistoryHeight);
    w.close();
    w.close();
    w.open("text_input", 0, kInputY, kChatWidth, kInputHeight, "color=\"#F4E8C8\" alpha=\"85\"");
    // The input has its own set of frames in place of the usual state frames, and its text element
    // is of the type "input", so that the player can type into it.
    w.frames({"Init", "Normal", "Focus", "Active", "Disable"});
    w.line("<text name=\"textfeld\" width=\"" + std::to_string(kChatWidth) + "\" height=\"" +
           std::to_string(kInputHeight) + "\" size=\"18\" color=\"#000000\" type=\"input\"/>");
    w.close();
    w.close();
}

// The hit area over a row's picture: transparent, so that the picture shows.
void avatarMask(Writer& w)
{
    // Only 48 wide, so it covers the picture, which ends at 47, and leaves the town and the small
    // icons from 52 onwards free to take the mouse for their tooltips.
    w.open("button_mask", 0, 0, 48, kAvatarRowHeight);
    w.stateFrames();
    w.open("button_set", 0, 0, 48, kAvatarRowHeight);
    w.stateFrames();
    w.close();
    w.close();
}

void avatarRow(Writer& w, int index)
{
    w.open("list_item_" + std::to_string(index), index * kAvatarRowStep, 0, kAvatarRowWidth, kAvatarRowHeight,
           "color=\"#2B2118\" alpha=\"80\"");
    w.stateFrames();
    w.open("button_set", 0, 0, kAvatarRowWidth, kAvatarRowHeight);
    w.stateFrames();
    w.open("icon", 3, 3, 44, 44, "color=\"#8A6A3A\"");
    std::string pictures;
    // Counts from 1 and joins the frames into one line: "a1", "a2" and so on up to "a16".
    for (int i = 1; i <= kAvatarPictures; ++i) {
        pictures += "<frame label=\"a" + std::to_string(i) + "\" stop=\"1\"/>";
    }
    w.line(pictures);
    w.close();
    w.open("icon_town", 52, 3, 54, 22, "color=\"#C8B088\"");
    std::string towns;
    for (const char* town : kTownLabels) {
        towns += std::string("<frame label=\"") + town + "\" stop=\"1\"/>";
    }
    w.line(towns);
    // One town picture serves all the labels above: the frames only name the town.
    HudArt::centredPicture(w, "towns/town", 54, 22, 1);
    w.close();
    // Four icons of 12 with gaps of 2: they start at 52, 66, 80 and 94, and the last ends at 106,
    // inside the row's 110.
    w.icon("icon_battle", 52, 32, 12, "hud/battle");
    w.icon("icon_speech", 66, 32, 12, "misc/chat");
    w.icon("icon_ff", 80, 32, 12, "speed/fast");
    w.icon("icon_pause", 94, 32, 12, "speed/pause");
    avatarMask(w);
    w.close();
    w.close();
}

// A tooltip: its background and the text clip "mctext"; the tooltip places and sizes itself.
void tooltip(Writer& w, const char* name, const std::string& text)
{
    // Written as plain lines and not with open and close, because open wants a position and a size
    // and this clip has neither. The indent of the inner lines is therefore typed by hand, and the
    // text must be a complete, closed clip, since it goes in unchanged.
    w.line(std::string("<clip name=\"") + name + "\" visible=\"0\">");
    w.line("  <clip name=\"background\" width=\"200\" height=\"40\" color=\"#1E1A14\" alpha=\"85\"/>");
    w.line("  " + text);
    w.line("</clip>");
}

} // namespace

std::string mainOverlayMovie()
{
    std::string out = "<movie width=\"1920\" height=\"1200\">\n";
    Writer w(out);
    w.open("window", 0, 0, 1, 1, "visible=\"0\"");
    w.line("<text name=\"title\" width=\"1\" height=\"1\" text=\"GuiMainOverlay\"/>");
    w.close();
    w.open("overlay", 0, 0, 1920, 1200, "class=\"GuiMainOverlay\"");
    w.frames({"Init"});
    // The game-speed and chat buttons along the top right.
    HudArt::iconButton(w, "button_chat_history", 1628, 12, 48, 48, kWood, "hud/messages");
    HudArt::iconButton(w, "button_chat", 1684, 12, 48, 48, kWood, "misc/chat");
    HudArt::iconButton(w, "button_pause", 1740, 12, 48, 48, kWood, "speed/pause");
    HudArt::iconButton(w, "button_fastforward", 1796, 12, 48, 48, kWood, "speed/fast");
    HudArt::iconButton(w, "button_superfastforward", 1852, 12, 48, 48, kWood, "speed/fastest");
    // The user message is centred on its clip's x.
    w.open("user_message", 960, 240, 1200, 80, "visible=\"0\"");
    // Half the width to the left of the parent's origin: the text runs from 960 - 600 = 360 to
    // 1560.
    w.field("message", -600, 0, 1200, 80, 28, "#FFFFFF", true);
    w.close();
    w.open("scenario_info", 15, 1100, 600, 60, "visible=\"0\"");
    w.field("mctext", 0, 0, 600, 60, 18, "#FFFFFF", true);
    w.close();
    chat(w);
    // Starts at 1200 - 60 = 1140, where the chat panel ends, and leaves 10 free below the rows.
    w.open("list_avatar", 32, 1200 - (kAvatarRowHeight + 10), 3 * kAvatarRowStep, kAvatarRowHeight, "visible=\"0\"");
    for (int i = 0; i < 3; ++i) {
        avatarRow(w, i);
    }
    w.close();
    tooltip(w, "tooltipp",
            "<clip name=\"mctext\" x=\"5\" y=\"3\" width=\"800\" height=\"800\"><text size=\"16\" width=\"800\" "
            "height=\"800\" multiline=\"1\" color=\"#C5D9F1\"/></clip>");
    // Differs from the first tooltip in its centred, larger text and its wide, low text area.
    tooltip(w, "tooltipp_info",
            "<clip name=\"mctext\" y=\"4\" width=\"1200\" height=\"60\"><text size=\"20\" width=\"1200\" "
            "height=\"60\" multiline=\"1\" align=\"center\" color=\"#C5D9F1\"/></clip>");
    w.close();
    out += "</movie>\n";
    return out;
}
