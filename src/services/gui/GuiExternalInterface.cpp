/*
 * Forwards the method name with a pointer to the caller's arguments, uncopied; without a movie the
 * call is dropped.
 */
#include "services/gui/GuiExternalInterface.h"

#include "services/gui/GuiMovieBase.h"

namespace NGFxGUI {

void GuiExternalInterface::callback(movie::MovieView&, const char* method, std::span<const movie::Value> args)
{
    if (m_movie != nullptr) {
        m_movie->Callback(method, args.data(), static_cast<std::uint32_t>(args.size()));
    }
}

} // namespace NGFxGUI
