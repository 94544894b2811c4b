/*
 * Parses a small XML description of a video into a result that holds either the filled descriptor
 * or an error text. The input is checked as raw bytes first, then parsed, then its root attributes
 * and audio children are read in order. The helpers throw on the first thing they don't accept,
 * and the reader turns that into the error result, so callers see no exception for a malformed
 * description.
 */
#include "platform/movie/VideoDescriptor.h"

#include <tinyxml.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace movie {

namespace {

// Thrown and caught within the reader. It has no standard base class, and other exceptions, such
// as a failed allocation, pass through the handler.
struct Refusal {
    std::string reason;
};

double numberOf(const TiXmlElement& element, const char* name, double low, double high, double fallback)
{
    const char* text = element.Attribute(name);
    // A missing attribute takes the fallback without a range check; an empty one is refused below,
    // as no number can be read from it.
    if (text == nullptr) {
        return fallback;
    }
    char* end = nullptr;
    // strtod sets errno on overflow but doesn't clear it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    const double value = std::strtod(text, &end);
    // The whole text must be used up, so "12px" is refused; isfinite is needed because strtod also
    // accepts "nan" and "inf".
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low || value > high) {
        throw Refusal{std::string("\"") + name + "\" is not a number from " + std::to_string(low) + " to " +
                      std::to_string(high)};
    }
    return value;
}

void checkAttributes(const TiXmlElement& element, std::initializer_list<std::string_view> allowed)
{
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        bool known = false;
        for (const std::string_view name : allowed) {
            // Names must match exactly, including case.
            known = known || name == attribute->Name();
        }
        if (!known) {
            throw Refusal{std::string("unknown attribute of <") + element.Value() + ">"};
        }
    }
}

} // namespace

VideoReadResult readVideoDescriptor(const char* bytes, std::size_t size)
{
    VideoReadResult result;
    try {
        if (bytes == nullptr || size == 0 || size > VideoDescriptor::kMaxBytes) {
            throw Refusal{"the file is empty or larger than 64 KiB"};
        }
        // Parse takes a C string and would stop at a zero byte, silently ignoring what follows.
        if (std::memchr(bytes, '\0', size) != nullptr) {
            throw Refusal{"the file holds a zero byte"};
        }
        TiXmlDocument document;
        // The copy adds the terminator that Parse needs and that the caller's bytes may lack.
        const std::string text(bytes, size);
        document.Parse(text.c_str());
        if (document.Error()) {
            throw Refusal{std::string("not XML: ") + document.ErrorDesc()};
        }
        const TiXmlElement* root = document.RootElement();
        if (root == nullptr || std::string_view(root->Value()) != "video") {
            throw Refusal{"no <video> root"};
        }
        checkAttributes(*root, {"duration", "width", "height", "subtitles"});
        VideoDescriptor& video = result.video;
        video.duration = numberOf(*root, "duration", 0.0, VideoDescriptor::kMaxDuration, 0.0);
        // The range is checked before the cast, which then drops any fraction: an accepted 640.9
        // is stored as 640.
        video.width = static_cast<int>(numberOf(*root, "width", 1.0, VideoDescriptor::kMaxSize, 1.0));
        video.height = static_cast<int>(numberOf(*root, "height", 1.0, VideoDescriptor::kMaxSize, 1.0));
        video.subtitleTracks = static_cast<int>(numberOf(*root, "subtitles", 0.0, VideoDescriptor::kMaxTracks, 0.0));
        for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            // An audio element must be empty, so one with text or children inside is refused here
            // too.
            if (std::string_view(child->Value()) != "audio" || child->FirstChild() != nullptr) {
                throw Refusal{std::string("unknown element <") + child->Value() + ">"};
            }
            checkAttributes(*child, {"name"});
            const char* name = child->Attribute("name");
            // strlen counts bytes, so a name with non-ASCII UTF-8 characters reaches the limit
            // with fewer characters.
            if (name == nullptr || std::strlen(name) == 0 || std::strlen(name) > VideoDescriptor::kMaxName) {
                throw Refusal{"an audio track without a name of 1 to 64 bytes"};
            }
            // Tested before adding, so the list can reach kMaxTracks but not pass it.
            if (video.audioTracks.size() == VideoDescriptor::kMaxTracks) {
                throw Refusal{"more than 64 audio tracks"};
            }
            video.audioTracks.emplace_back(name);
        }
        result.ok = true;
    } catch (const Refusal& refusal) {
        // The fields are filled in place, so a late refusal would leave some set; starting afresh
        // drops them and leaves just the error.
        result = VideoReadResult{};
        result.error = refusal.reason;
    }
    return result;
}

} // namespace movie
