#pragma once
// A set-up device over the recording device that keeps, for every pass handed to it, the target
// and the batches the pass held at that moment; render-target files made in memory; the reports
// raised meanwhile.
#include "render/ResourceFixture.h"

#include "core/Report.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/IndexBuffer.h"
#include "render/RenderTarget.h"
#include "render/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace LayerTest {

class SubmitRecorder : public Render::Device_Dx9 {
public:
    struct Submitted {
        Render::RenderTarget* target;
        std::vector<Render::Batch*> batches;
    };

    void submit(Render::Context* context) override
    {
        Submitted entry{context->renderTarget(0), {}};
        for (const Core::RefPtr<Render::Batch>& batch : context->batches()) {
            entry.batches.push_back(batch.get());
        }
        // Kept here only: the device's own list would hold the pass (and the pass the device)
        // until a frame ends.
        submitted.push_back(std::move(entry));
    }

    // The passes handed over since the last call.
    std::vector<Submitted> take() { return std::exchange(submitted, {}); }

    std::vector<Submitted> submitted;
};

inline std::vector<std::string>& reports()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void recordReport(std::uint32_t, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport) {
        reports().emplace_back(text, static_cast<std::size_t>(length));
    }
}

class LayerFixture : public RenderTest::ResourceFixture {
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        device.reset();
        auto made = Core::makeRef<SubmitRecorder>();
        made->setup(nullptr);
        for (std::size_t i = 0; i < Render::Device_Dx9::DataManagerCount; ++i) {
            const Core::ResourceBase* fallback =
                made->dataManager(static_cast<Render::Device_Dx9::DataManager>(i))->defaultResource();
            ASSERT_TRUE(fallback == nullptr || loadEnded(*fallback));
        }
        recorder = made.get();
        device = Core::RefPtr<Render::Device_Dx9>(made.get());
        reports().clear();
        m_previousSink = Core::replaceReportSink(recordReport);
    }

    void TearDown() override
    {
        Core::replaceReportSink(m_previousSink);
        recorder = nullptr;
        ResourceFixture::TearDown();
    }

    // A 16 × 8 render-target texture file in the tree's root, its name made unique; its path hash.
    std::uint32_t addTarget(const std::string& name)
    {
        static int made = 0;
        std::vector<char> bytes;
        for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 16u, 8u}) {
            put(bytes, word);
        }
        return addFile(name + std::to_string(++made) + ".rt", bytes);
    }

    template <class T>
    std::vector<T> read(Render::VertexBuffer& buffer, std::size_t count)
    {
        EXPECT_TRUE(loadEnded(buffer));
        return readBytes<T>(buffer, count);
    }
    template <class T>
    std::vector<T> read(Render::IndexBuffer& buffer, std::size_t count)
    {
        EXPECT_TRUE(loadEnded(buffer));
        return readBytes<T>(buffer, count);
    }

    SubmitRecorder* recorder = nullptr;

private:
    template <class T, class Buffer>
    static std::vector<T> readBytes(Buffer& buffer, std::size_t count)
    {
        std::vector<T> out(count);
        const void* bytes = buffer.lock(0, 0, Render::VertexBuffer::kLockReadOnly);
        EXPECT_NE(bytes, nullptr);
        if (bytes != nullptr) {
            std::memcpy(out.data(), bytes, count * sizeof(T));
            buffer.unlock();
        }
        return out;
    }

    Core::ReportSink m_previousSink = nullptr;
};

} // namespace LayerTest
