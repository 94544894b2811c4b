/*
 * Produces the navigation cache bytes on demand from the navigation image and the river file. The
 * first read requests both files, and reads return no buffer until both requests have settled. The
 * flag for that also steers readAsync, which sends reads to the worker before it is set and to the
 * builder afterwards, so the long build stays off the worker.
 */
#include "shared/Map/NavMapHandle.h"

#include "core/Hash.h"
#include "core/IniDocument.h"
#include "core/Report.h"
#include "core/TaskScheduler.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/GenericManager.h"
#include "core/Vfs/GenericResource.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/RuleFileRequest.h"
#include "shared/Map/NavMap.h"
#include "shared/Map/NavMapCreator.h"

#include <cstdio>

namespace Shared {

namespace {

Core::RefPtr<Core::Buffer> bufferOf(std::vector<std::uint8_t> bytes)
{
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::move(bytes)));
}

} // namespace

void NavMapHandle::reportMissingImage()
{
    CORE_ERROR(NavMap::kErrorCode, "Shared::NavMapHandle::generateData", "%s is missing or empty: %s cannot be built",
               kImagePath, NavMap::kCachePath);
}

NavMapHandle::NavMapHandle() = default;

NavMapHandle::~NavMapHandle() = default;

// An image that cannot be built gives an empty vector. A null river only leaves the map without
// redirect areas, and the cache is still written.
std::vector<std::uint8_t> NavMapHandle::buildCache(const std::uint8_t* image, std::size_t imageSize, const char* river,
                                                   std::size_t riverSize)
{
    auto map = Core::RefPtr<NavMapCreator>::adopt(new NavMapCreator());
    if (const char* error = map->buildFromBitmap(image, imageSize)) {
        std::fprintf(stderr, "%s: %s; no navigation map is built\n", kImagePath, error);
        return {};
    }
    if (river != nullptr) {
        Core::IniDocument document;
        document.parse(riverSize, river);
        map->readRedirectAreas(IniValues(document));
    }
    return map->saveCache();
}

Core::FsHandle::ConnectionRef NavMapHandle::readAsync(const ReadMethod& method, const Core::Message& request)
{
    return m_sourcesReady.load() ? readAsyncOnBuilder(method, request) : readAsyncOnWorker(method, request);
}

Core::RefPtr<Core::Buffer> NavMapHandle::generateData()
{
    if (!m_requested) {
        m_requested = true;
        m_image = requestRuleFile(kImagePath);
        if (!m_image) {
            reportMissingImage();
        }
        m_river = requestRuleFile(kRiverPath);
    }
    // The null buffer means "not yet", unlike a failed build, which gives a non-null buffer of
    // size 0.
    if (!ruleFileSettled(m_image) || !ruleFileSettled(m_river)) {
        return {};
    }
    // The exchange yields the old value, so with a scheduler only the first read to get here turns
    // back. Without one, that same read goes on to build.
    if (!m_sourcesReady.exchange(true) && Core::TaskScheduler::instance() != nullptr) {
        return {}; // the next read builds, on the builder thread
    }
    // Settled does not imply loaded, so each request is asked again.
    const Core::RefPtr<Core::Buffer> image = m_image->isLoaded() ? m_image->buffer() : Core::RefPtr<Core::Buffer>();
    const Core::RefPtr<Core::Buffer> river =
        m_river && m_river->isLoaded() ? m_river->buffer() : Core::RefPtr<Core::Buffer>();
    // The local references keep the bytes alive through the build once the requests are dropped.
    m_image.reset();
    m_river.reset();
    if (!image) {
        reportMissingImage();
    }
    return bufferOf(buildCache(reinterpret_cast<const std::uint8_t*>(image->data()), image->size(),
                               river ? river->data() : nullptr, river ? river->size() : 0));
}

} // namespace Shared
