#pragma once
#include "app/AppBase.h"
#include "core/RefPtr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Core {
class Core;
class FukOutputFile;
class FukWriter;
} // namespace Core

namespace App {

// The program with "-app compiler": compiles the shaders under "/shader" with the command line's
// defines ("-D NAME" or "-D NAME=VALUE") into one archive, the file after "-o", one file per
// frame, and then ends the main loop.
class ShaderCacheBuilder : public AppBase {
public:
    static constexpr const char* kShaderDirectory = "/shader";
    // Longest define name, define value and archive name taken from the command line.
    static constexpr std::size_t kMaxTextLength = 63;
    // Site code of its fatal reports.
    static constexpr std::uint32_t kErrorCode = 30000;
    static constexpr const char* kSourceFile = "ShaderCacheBuilder";

    struct Define {
        std::string name;
        std::string value;
    };

    explicit ShaderCacheBuilder(Core::Core& core);
    ~ShaderCacheBuilder() override;

    // No "/shader" or no "-o" is a fatal report.
    void Initialize(HWND window, const CommandLine& commandLine, const Shared::TimeInfo& time) override;
    void onInitialized() override {}
    // One write step; false once the archive is complete (or was not started).
    bool update(const Shared::TimeInfo& time) override;
    void render() override {}
    void shutdown() override {}
    void onWindowMessage(const tagMSG&) override {}
    // 1 when the archive was not written.
    int exitCode() const override { return m_exitCode; }

    // The name before "=" and the value after it ("1" without "="), each cut to kMaxTextLength.
    static Define parseDefine(std::string_view text);
    // The files taken into the archive.
    static const std::vector<std::string>& archivedSuffixes();

private:
    void fail(const std::string& reason);

    Core::RefPtr<Core::Core> m_core;
    Core::RefPtr<Core::FukWriter> m_writer;
    std::unique_ptr<Core::FukOutputFile> m_output;
    std::string m_outPath;
    int m_exitCode = 0;
};

} // namespace App
