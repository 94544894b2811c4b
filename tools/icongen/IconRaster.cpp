/*
 * Turns an icon's shape into PNG bytes, all in memory. A shape, built in or supplied by the
 * caller, is wrapped by iconSvg in a document that scales, turns, colours and outlines it, and
 * renderPng has librsvg draw that document on a cairo surface whose PNG is collected in a string.
 * Both steps should be given the same size, because the margin and the outline are worked out in
 * pixels of that size.
 */
#include "IconRaster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

namespace IconGen {
namespace {

// The outline's visible width in pixels (half of the stroke lies under the fill), and the
// margin that keeps it inside the picture where a shape touches the edge of its box.
constexpr double kOutlinePixels = 1.5;
// Must not be smaller than kOutlinePixels, or the outline of a shape that touches its box is cut
// off; 2.0 leaves half a pixel to spare.
constexpr double kMarginPixels = 2.0;
constexpr const char* kOutlineColour = "#1b1410";

// The mask keeps the number to six digits, so with '#' and the closing zero it exactly fills the 8
// characters.
std::string hexColour(std::uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour & 0xffffffu));
    return text;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty text is found at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// These deleters let unique_ptr release the C objects on every early return of renderPng.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};

// Cairo hands over the PNG in pieces, in order; the closure is the string that gathers them.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::optional<IconShape> ownMark(const std::string& name)
{
    // An empty cell: a rounded frame with a thin rim.
    if (name == ":slot") {
        // The even-odd rule makes the inner path a hole: the outer square spans 64 to 448 and the
        // inner one 104 to 408, which leaves a rim 40 units wide.
        return IconShape{"<path fill=\"currentColor\" fill-rule=\"evenodd\" d=\"M112 64h288a48 48 0 0 1 48 48v288a48 48 0 0 "
                         "1-48 48H112a48 48 0 0 1-48-48V112a48 48 0 0 1 48-48zM120 104a16 16 0 0 0-16 16v272a16 16 0 0 0 "
                         "16 16h272a16 16 0 0 0 16-16V120a16 16 0 0 0-16-16z\"/>"};
    }
    if (name == ":plus") {
        return IconShape{"<path fill=\"currentColor\" d=\"M208 64h96v144h144v96H304v144h-96V304H64v-96h144z\"/>"};
    }
    if (name == ":minus") {
        return IconShape{"<path fill=\"currentColor\" d=\"M64 208h384v96H64z\"/>"};
    }
    return std::nullopt;
}

std::string iconSvg(const IconShape& shape, std::uint32_t colour, int rotation, int size)
{
    // The shape's square box fills the picture but for the margin; the stroke is given in the
    // shape's units, twice the visible outline.
    const double extent = std::max(shape.width, shape.height);
    // The size must be greater than twice the margin, or this divides by zero or turns negative. A
    // 512-unit shape at size 64 has 60 pixels to fill, so one pixel is about 8.53 units, the
    // margin about 17.07 and the stroke 25.6.
    const double unitsPerPixel = extent / (size - 2 * kMarginPixels);
    const double margin = kMarginPixels * unitsPerPixel;
    // Centres the shorter side: a shape 256 wide and 512 high starts its view at -128 minus the
    // margin.
    const double left = (shape.width - extent) / 2 - margin;
    const double top = (shape.height - extent) / 2 - margin;
    const double side = extent + 2 * margin;
    const std::string fill = hexColour(colour);

    std::ostringstream svg;
    // The stroke is painted before the fill, which then covers its inner half; that is why the
    // stroke is twice the visible outline. Turning about the shape's centre by quarter turns keeps
    // it within the square box.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size << "\" viewBox=\""
        << left << ' ' << top << ' ' << side << ' ' << side << "\">"
        << "<g transform=\"rotate(" << rotation << ' ' << shape.width / 2 << ' ' << shape.height / 2 << ")\" color=\""
        << fill << "\" fill=\"" << fill << "\" stroke=\"" << kOutlineColour << "\" stroke-width=\""
        << 2 * kOutlinePixels * unitsPerPixel << "\" stroke-linejoin=\"round\" paint-order=\"stroke\">"
        << replaceAll(shape.body, "currentColor", fill) << "</g></svg>";
    return svg.str();
}

std::string renderPng(const std::string& svg, int size, std::string& error)
{
    GError* failure = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &failure));
    if (!handle) {
        error = failure ? failure->message : "librsvg cannot read the icon";
        if (failure) {
            g_error_free(failure);
        }
        return {};
    }
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    // `failure` is still null here, as GLib requires of an error pointer passed in, because a
    // failed load has already returned.
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &failure)) {
        error = failure ? failure->message : "librsvg cannot draw the icon";
        if (failure) {
            g_error_free(failure);
        }
        return {};
    }
    // Completes any pending drawing before the pixels are read for the PNG.
    cairo_surface_flush(surface.get());
    std::string png;
    if (cairo_surface_write_to_png_stream(surface.get(), appendPng, &png) != CAIRO_STATUS_SUCCESS) {
        error = "cairo cannot write the PNG";
        return {};
    }
    return png;
}

} // namespace IconGen
