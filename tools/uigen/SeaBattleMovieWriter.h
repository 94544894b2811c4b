#pragma once
// The clip-tree writer the sea-battle movies share: clips, frame labels, text fields, buttons,
// the dialog background and the emblems, written as the movie XML the GUI reads.
#include "ClipWriter.h"

#include <initializer_list>
#include <string>

namespace seabattle {

class Writer : public ClipWriter<Writer> {
public:
    explicit Writer(std::string& out) : ClipWriter(out, 1) {}

    // Opens a clip; close() ends it.
    // A clip without children.
    // A text field: a clip holding the text element the screens write.
    Writer& field(const std::string& name, int x, int y, int width, int height, int size = 16,
                  const std::string& colour = "#000000");
    // A button: its state frames, its state clip with the caption.
    Writer& button(const std::string& name, int x, int y, int width, int height, const std::string& colour,
                   bool caption = false);
    // The dialog background: mask, top, middle and bottom pieces of the given height.
    Writer& background(int width, int height);
    // An emblem clip whose "icon" has the town emblems' labels and "pirat".
    Writer& townEmblem(const std::string& name, int x, int y, int size);
    // The player's emblem: one numbered frame per home town and one for none.
    Writer& playerEmblem(const std::string& name, int x, int y, int size);

private:
};

// The goods' icon frame labels, and "leer".
extern const char* const kGoodLabels[21];
// The town emblems' frame labels, town 0 first.
extern const char* const kTownEmblems[40];

// The start and end of a movie: the hidden window-name clip, then the screen's root clip.
std::string movieStart(const std::string& window);
std::string movieEnd();

} // namespace seabattle
