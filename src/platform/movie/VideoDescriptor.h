#pragma once
// A video as the runtime plays it: no pictures, only what the movies ask of a video (its length,
// its size, the names of its audio tracks and how many subtitle tracks it has), read from a
// small XML file:
//
//   <video duration="34.5" width="1280" height="720" subtitles="1">
//     <audio name="English"/>
//   </video>

#include <cstddef>
#include <string>
#include <vector>

namespace movie {

struct VideoDescriptor {
    static constexpr std::size_t kMaxBytes = 64u << 10;
    static constexpr double kMaxDuration = 24.0 * 3600.0;
    static constexpr int kMaxSize = 8192;
    static constexpr std::size_t kMaxTracks = 64;
    static constexpr std::size_t kMaxName = 64;

    double duration = 0.0; // seconds
    int width = 0;
    int height = 0;
    std::vector<std::string> audioTracks;
    int subtitleTracks = 0;
};

struct VideoReadResult {
    bool ok = false;
    VideoDescriptor video;
    std::string error; // why the file was refused
};

// Refuses unknown elements and attributes, bad or out-of-range numbers and a missing root.
VideoReadResult readVideoDescriptor(const char* bytes, std::size_t size);

} // namespace movie
