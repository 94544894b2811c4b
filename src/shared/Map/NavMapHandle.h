#pragma once
#include "core/RefPtr.h"
#include "core/Vfs/FsGeneratedHandleAsync.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core {
class Buffer;
class GenericResource;
} // namespace Core

namespace Shared {

// The content of "/ini/navmapdata.dat", built from "/ini/map.bmp" and the optional
// "/ini/river.ini". Each read that finds no content runs one step; the step that builds runs on
// the "builder" thread. The content is kept in memory only and built again at each start: the
// data folder is not the program's to write (it may be read-only, or shared by several installs).
class NavMapHandle : public Core::FsGeneratedHandleAsync {
public:
    static constexpr const char* kImagePath = "/ini/map.bmp";
    static constexpr const char* kRiverPath = "/ini/river.ini";

    NavMapHandle();
    ~NavMapHandle() override;

    // The cache's bytes; none while the sources are loading; an empty buffer with an image that
    // is no navigation image. Without the image (missing or empty) a fatal report names it.
    Core::RefPtr<Core::Buffer> generateData();
    Core::RefPtr<Core::Buffer> generate() override { return generateData(); }
    // The steps that wait for the sources run on the worker, the build on the builder thread:
    // the rule tables' steps on the worker do not wait behind the build, and the waiting steps
    // are paced by the worker like every other read's.
    ConnectionRef readAsync(const ReadMethod& method, const Core::Message& request) override;

    // The cache built from the image's bytes and the river file's text (null: no river file).
    static std::vector<std::uint8_t> buildCache(const std::uint8_t* image, std::size_t imageSize, const char* river,
                                                std::size_t riverSize);

private:
    [[noreturn]] static void reportMissingImage();

    bool m_requested = false;
    // The sources are in: the next step builds, on the builder thread when there is a scheduler.
    std::atomic<bool> m_sourcesReady{false};
    Core::RefPtr<Core::GenericResource> m_image;
    Core::RefPtr<Core::GenericResource> m_river;
};

} // namespace Shared
