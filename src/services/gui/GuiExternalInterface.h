#pragma once
// Passes the movie instance's calls to the system on to its GUI movie while the movie is set.
#include "core/ReferencedObject.h"
#include "platform/movie/MovieView.h"

namespace NGFxGUI {

class GuiMovieBase;

class GuiExternalInterface : public Core::ReferencedObject, public movie::ExternalInterface {
public:
    explicit GuiExternalInterface(GuiMovieBase* movie) : m_movie(movie) {}

    void callback(movie::MovieView& view, const char* method, std::span<const movie::Value> args) override;

    GuiMovieBase* movie() const { return m_movie; }
    // None: the calls go nowhere (the player clears it when it purges the movie).
    void setMovie(GuiMovieBase* movie) { m_movie = movie; }

private:
    GuiMovieBase* m_movie;
};

} // namespace NGFxGUI
