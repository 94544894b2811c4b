#pragma once
// The process's one GL 3.3 core context. It is made on first use on a small hidden window of its
// own and kept until the process ends: GL drivers keep memory of their own for as long as they are
// loaded, and a context that lives to the end keeps that memory reachable. Devices make it current
// on their window for as long as they draw there.

#include <string>

struct SDL_Window;

namespace gl {

class GlContext {
public:
    // The context, made when first asked for; null when this machine cannot make one (no video
    // driver, no EGL or GLX, or no GL 3.3 core), with the reason in failure().
    static GlContext* instance();
    static const std::string& failure();

    // Draws on the window from now on (null: the context's own hidden window); false when the
    // window cannot take the context (it was not made for GL), which leaves the hidden window.
    bool useWindow(SDL_Window* window);
    SDL_Window* window() const { return m_current; }
    // Shows what was drawn on the current window.
    void swap();
    // The current window's drawable size in pixels.
    void drawableSize(int* width, int* height) const;

    bool hasS3tc() const { return m_s3tc; }
    float maxAnisotropy() const { return m_maxAnisotropy; }

private:
    GlContext() = default;
    bool make(std::string& failure);

    SDL_Window* m_home = nullptr;
    SDL_Window* m_current = nullptr;
    void* m_context = nullptr;
    bool m_s3tc = false;
    float m_maxAnisotropy = 1.0f;
};

} // namespace gl
