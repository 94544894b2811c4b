#pragma once
// Draws one icon of the set as a PNG: the SVG body on a transparent square, filled in the
// icon's colour with a dark outline so that it reads on light and on dark panels.
#include <cstdint>
#include <optional>
#include <string>

namespace IconGen {

struct IconShape {
    std::string body; // SVG elements in the shape's own units, painted in "currentColor"
    double width = 512;
    double height = 512;
};

// The generator's own marks (":slot", ":plus", ":minus"), for what the set has no plain icon of.
std::optional<IconShape> ownMark(const std::string& name);

// The SVG document of the shape filled in the colour, outlined, turned by the rotation and
// scaled so that the outline stays inside a square of the given size.
std::string iconSvg(const IconShape& shape, std::uint32_t colour, int rotation, int size);

// The PNG of the SVG drawn on a transparent size x size RGBA square; empty when librsvg
// cannot read it (the error then says why).
std::string renderPng(const std::string& svg, int size, std::string& error);

} // namespace IconGen
