#include "platform/window/SdlWindowSystem.h"

#include "platform/os/Utf.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/WindowMessages.h"

#include <SDL.h>

#include <cstdlib>

namespace window {

namespace {

bool environmentSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// Main thread only.
std::vector<SdlEventTap*>& eventTaps()
{
    static std::vector<SdlEventTap*> taps;
    return taps;
}

} // namespace

SdlWindowSystem::SdlWindowSystem() : m_translator([this](std::uint32_t windowId) { return windowOf(windowId); }) {}

// SDL's video stays up to the end of the process (see start).
SdlWindowSystem::~SdlWindowSystem() = default;

std::unique_ptr<SdlWindowSystem> SdlWindowSystem::start(std::string& failure)
{
    // Windows are made for GL. SDL's video and the GL library, once started, stay up to the end
    // of the process: the GL driver keeps memory that unloading it would lose.
    static bool started = false;
    if (!started) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            failure = SDL_GetError();
            return nullptr;
        }
        SDL_GL_LoadLibrary(nullptr);
        started = true;
    }
    return std::unique_ptr<SdlWindowSystem>(new SdlWindowSystem());
}

bool SdlWindowSystem::displayAvailable()
{
    return environmentSet("SDL_VIDEODRIVER") || environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

std::unique_ptr<Window> SdlWindowSystem::createWindow(const WindowCreation& creation)
{
    std::unique_ptr<SdlWindow> made =
        SdlWindow::create(os::utf16ToUtf8(creation.title), creation.style, creation.exStyle, creation.outer);
    if (made) {
        m_windowIds.push_back(made->sdlWindowId());
    }
    return made;
}

HWND SdlWindowSystem::windowOf(std::uint32_t windowId) const
{
    if (windowId != 0) {
        return SdlWindow::fromId(windowId);
    }
    for (const std::uint32_t id : m_windowIds) {
        if (SdlWindow* window = SdlWindow::fromId(id)) {
            return window;
        }
    }
    return nullptr;
}

void SdlWindowSystem::pollMessages(std::deque<tagMSG>& messages)
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // A tap may remove itself while it is called: walk a copy.
        const std::vector<SdlEventTap*> taps = eventTaps();
        for (SdlEventTap* tap : taps) {
            tap->onSdlEvent(event);
        }
        m_translator.translate(event, messages);
    }
}

void SdlWindowSystem::addEventTap(SdlEventTap* tap)
{
    if (tap != nullptr) {
        eventTaps().push_back(tap);
    }
}

void SdlWindowSystem::removeEventTap(SdlEventTap* tap) { std::erase(eventTaps(), tap); }

void SdlWindowSystem::showPointer(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

bool SdlWindowSystem::isForeground(const Window* window) const
{
    const auto* sdl = dynamic_cast<const SdlWindow*>(window);
    return sdl != nullptr && SDL_GetKeyboardFocus() == sdl->sdlWindow();
}

POINT SdlWindowSystem::cursorPosition() const
{
    int x = 0;
    int y = 0;
    if (SDL_Window* focus = SDL_GetMouseFocus()) {
        SDL_GetMouseState(&x, &y);
        POINT point{x, y};
        if (SdlWindow* window = SdlWindow::fromId(SDL_GetWindowID(focus))) {
            ClientToScreen(window, &point);
        }
        return point;
    }
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
}

} // namespace window
