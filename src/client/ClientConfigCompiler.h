#pragma once
#include "client/ClientConfigData.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace Shared {
class IniValues;
}

namespace Client {

// Turns the five INI sources of the client configuration into its record. Missing sections
// and keys take their defaults; a missing source is skipped, and the record keeps the defaults
// it starts with.
class ClientConfigCompiler {
public:
    enum Source : std::size_t { ContextParameters, ClientSettings, Critters, Animations, Subtitles, kSourceCount };
    // The sources' texts; a text without data is a missing source.
    using SourceTexts = std::array<std::string_view, kSourceCount>;

    // At most this many "Parameter%i", "TimeData%i" and "ParameterSet%i" sections, "Param%i"
    // keys and "Critter%d" keys.
    static constexpr int kMaxEntries = 1000;
    // Protagonist routes "Prot0" to "Prot254".
    static constexpr int kMaxRoutes = 255;
    static constexpr std::uint32_t kDefaultEventCount = 68;
    static constexpr std::uint32_t kTutorialLists = 8;
    static constexpr std::uint32_t kRivalLists = 8;

    // The record of the sources, read in the order context parameters, client settings,
    // animations, subtitles, critters.
    static ClientConfigData compile(const SourceTexts& sources);

    // The record a compilation starts from: empty, with the client settings' defaults.
    static ClientConfigData emptyRecord();

    static void readContextParameters(ClientConfigData& data, const Shared::IniValues& ini);
    static void readClientSettings(ClientConfigData& data, const Shared::IniValues& ini);
    static void readAnimations(ClientConfigData& data, const Shared::IniValues& ini);
    static void readSubtitles(ClientConfigData& data, const Shared::IniValues& ini);
    static void readCritters(ClientConfigData& data, const Shared::IniValues& ini);
};

} // namespace Client
