/*
 * Makes the single GL context on a hidden window and moves it between that window and those of the
 * devices. instance() runs make() once and keeps the outcome, success or failure; useWindow() then
 * decides where swap() and drawableSize() act. m_current tracks the window the context is on, so
 * it must change with each successful SDL_GL_MakeCurrent.
 */
#include "platform/render/gl/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace gl {

namespace {

std::string& failureText()
{
    // Allocated once and left to the end of the process, so the reference failure() hands out does
    // not dangle during shutdown.
    static std::string* text = new std::string();
    return *text;
}

} // namespace

GlContext* GlContext::instance()
{
    // Never destroyed (see above); a failed attempt is not repeated.
    static GlContext* context = [] {
        GlContext* made = new GlContext();
        if (!made->make(failureText())) {
            delete made;
            return static_cast<GlContext*>(nullptr);
        }
        return made;
    }();
    return context;
}

const std::string& GlContext::failure() { return failureText(); }

// Each failure undoes the steps before it in reverse order, and copies SDL's error text before the
// cleanup can replace it.
bool GlContext::make(std::string& failure)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure = std::string("SDL video could not start: ") + SDL_GetError();
        return false;
    }
    // Only the context's kind is asked for; the pixel format stays SDL's default, so that the
    // context also fits the windows the window system makes.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    m_home = SDL_CreateWindow("merchant GL", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (m_home == nullptr) {
        failure = std::string("no window for a GL context: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_context = SDL_GL_CreateContext(m_home);
    if (m_context == nullptr) {
        failure = std::string("no GL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(m_home);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // SDL_GL_CreateContext has already made the new context current on this window.
    m_current = m_home;
    // Epoxy gives the version as ten times the major plus the minor number, so 3.3 is 33. It needs
    // a current context, hence the check comes after creation.
    if (epoxy_gl_version() < 33) {
        failure = "the GL context is older than 3.3";
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_home);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    m_s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_maxAnisotropy);
    }
    // Direct3D rows are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

bool GlContext::useWindow(SDL_Window* window)
{
    SDL_Window* target = window != nullptr ? window : m_home;
    if (target == m_current) {
        return true;
    }
    // On failure the context returns to the hidden window, so later GL calls still have a context
    // to work in.
    if (SDL_GL_MakeCurrent(target, m_context) != 0) {
        SDL_GL_MakeCurrent(m_home, m_context);
        m_current = m_home;
        return false;
    }
    m_current = target;
    return true;
}

void GlContext::swap() { SDL_GL_SwapWindow(m_current); }

void GlContext::drawableSize(int* width, int* height) const { SDL_GL_GetDrawableSize(m_current, width, height); }

} // namespace gl
