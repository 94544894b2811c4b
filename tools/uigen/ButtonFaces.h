#pragma once
// The faces of the movies' buttons: one stop frame per state label, each showing the button's
// colour for that state (lighter under the mouse, darker while pressed, golden when checked,
// grey when disabled) and a border; the release frame asks for the button's state refresh once
// it is shown, which brings the face back to the button's state.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace ButtonFaces {

// The labels a button and its state clip step through.
inline constexpr std::initializer_list<const char*> kStateLabels = {
    "Init", "Normal", "NormalCheck", "NormalDisable", "Focus", "FocusCheck", "FocusDisable", "Press", "Release"};

inline std::uint32_t rgbOf(const std::string& colour)
{
    return colour.size() == 7 && colour[0] == '#'
               ? static_cast<std::uint32_t>(std::strtoul(colour.c_str() + 1, nullptr, 16))
               : 0u;
}

inline std::string colourText(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

// Each channel moved the fraction `amount` of the way towards `to`.
inline std::uint32_t mix(std::uint32_t from, std::uint32_t to, double amount)
{
    std::uint32_t result = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double a = static_cast<double>((from >> shift) & 0xFF);
        const double b = static_cast<double>((to >> shift) & 0xFF);
        const auto channel = static_cast<std::uint32_t>(std::clamp(a + (b - a) * amount + 0.5, 0.0, 255.0));
        result |= channel << shift;
    }
    return result;
}

// The state frames: with a colour, the button's faces; without, plain stop frames (a clip that
// lets what lies below show through, or a state clip inside a button).
inline std::string stateFrames(const std::string& colour)
{
    std::string text;
    const bool faced = !colour.empty();
    const std::uint32_t base = rgbOf(colour);
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    constexpr std::uint32_t kBlack = 0x000000;
    constexpr std::uint32_t kGold = 0xE0B040;
    constexpr std::uint32_t kGrey = 0x7A7A7A;
    for (const char* label : kStateLabels) {
        const std::string state = label;
        text += "<frame label=\"" + state + "\" stop=\"1\"";
        if (state == "Release") {
            text += " report=\"5\"";
        }
        if (!faced) {
            text += "/>";
            continue;
        }
        std::uint32_t face = base;
        std::uint32_t edge = mix(base, kBlack, 0.45);
        const bool focus = state.rfind("Focus", 0) == 0 || state == "Release";
        if (focus) {
            face = mix(base, kWhite, 0.22);
            edge = mix(base, kWhite, 0.7);
        }
        if (state.find("Check") != std::string::npos) {
            face = mix(face, kGold, 0.45);
            edge = focus ? mix(kGold, kWhite, 0.5) : mix(kGold, kBlack, 0.3);
        }
        if (state.find("Disable") != std::string::npos) {
            face = mix(base, kGrey, 0.75);
            edge = mix(kGrey, kBlack, 0.3);
        }
        if (state == "Press") {
            face = mix(base, kBlack, 0.3);
            edge = mix(base, kWhite, 0.7);
        }
        text += "><set color=\"" + colourText(face) + "\" border=\"" + colourText(edge) + "\"/></frame>";
    }
    return text;
}

} // namespace ButtonFaces
