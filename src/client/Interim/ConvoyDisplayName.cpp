#include "client/Interim/ConvoyDisplayName.h"

namespace Client {

// Stands for the owner's forms of the name (computer traders, pirates, the player's names).
void convoyDisplayName(const Database::Convoy&, Core::WideString& text) { text = Core::WideString(u"ID_GUI_KONVOI"); }

// Stands for the computer traders' and the player's own cart-train names.
void cartTrainDisplayName(const Database::Trek&, Core::WideString& text) { text = Core::WideString(u"ID_GUI_TREK"); }

} // namespace Client
