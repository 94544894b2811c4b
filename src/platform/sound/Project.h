#pragma once
// The event project (".fev") and the sample bank list (".fsb"), both our XML. A project:
//   <project name="vl">
//     <category name="music" parent="master" volume="1"/>
//     <group path="vl/town/music"/>
//     <event path="vl/town/music/theme" category="music" group="vl/town/music" sample="music/theme.wav"
//            length="12000" loop="1" spatial="0" volume="1">
//       <parameter name="region" min="0" max="10"/>
//     </event>
//   </project>
// A bank: <bank><sample file="music/theme.wav"/></bank>. Project files are the game's data, yet a
// bad one must only leave sound off: every element, attribute, number, length, count and
// reference is checked and the whole file refused with a text saying why.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sndkit {

struct CategoryDefinition {
    std::string name;
    std::string parent; // empty only for "master"
    float volume = 1.0f;
};

struct GroupDefinition {
    std::string path;
};

struct ParameterDefinition {
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
};

struct EventDefinition {
    std::string path;
    std::string category;
    std::string group;
    std::string sample; // relative to the media path; may be empty (a silent event)
    std::uint32_t lengthMs = 0;
    bool loop = false;
    bool spatial = false;
    float volume = 1.0f;
    std::vector<ParameterDefinition> parameters;
};

struct Project {
    std::string name;
    std::vector<CategoryDefinition> categories; // "master" and the six defaults come first
    std::vector<GroupDefinition> groups;
    std::vector<EventDefinition> events;
};

struct Bank {
    std::vector<std::string> samples;
};

// Limits of what a project may hold.
struct ProjectLimits {
    static constexpr std::size_t kMaxBytes = 4u << 20;
    static constexpr std::size_t kMaxText = 127;
    static constexpr std::size_t kMaxCategories = 64;
    static constexpr std::size_t kMaxGroups = 1024;
    static constexpr std::size_t kMaxEvents = 4096;
    static constexpr std::size_t kMaxParameters = 16;
    static constexpr std::size_t kMaxSamples = 4096;
    static constexpr std::uint32_t kMaxLengthMs = 3600u * 1000u;
    static constexpr float kMaxMagnitude = 1.0e6f;
};

// The categories every project has: "master" and under it these.
inline constexpr const char* kDefaultCategories[] = {"music", "atmo", "fx", "speech", "voice"};

template <class T>
struct ReadResult {
    std::optional<T> value;
    std::string error; // why it was refused
};

ReadResult<Project> readProject(const void* bytes, std::size_t size);
ReadResult<Bank> readBank(const void* bytes, std::size_t size);

// Whether a sample file name stays inside the media folder: relative, no "..", no "\", printable.
bool isSafeSampleName(const std::string& name);

} // namespace sndkit
