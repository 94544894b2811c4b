// The movie runtime's frame: advancing and displaying a movie of 500 coloured clips and 100 text
// fields (DejaVu Sans through the glyph atlas) on the recording device with its log off, as a
// ratio to copying as many vertices as the frame's quads have with std::memcpy, measured in the
// same run.
#include "BenchReference.h"

#include "platform/movie/FontLibrary.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"
#include "platform/render/RecordingDevice.h"
#include "support/RecordingDeviceSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kClips = 500;
constexpr int kTexts = 100;

// A vertex as a textured, coloured quad's corner needs it: position, texture place, colour.
struct Vertex {
    float x, y, u, v;
    float red, green, blue, alpha;
};

std::string benchMovie()
{
    std::string text = "<movie>\n";
    for (int i = 0; i < kClips; ++i) {
        text += "<clip name=\"c" + std::to_string(i) + "\" x=\"" + std::to_string(i % 25 * 76) + "\" y=\"" +
                std::to_string(i / 25 * 60) + "\" width=\"70\" height=\"50\" color=\"#" +
                (i % 2 == 0 ? "2B2118" : "405060") + "\"/>\n";
    }
    for (int i = 0; i < kTexts; ++i) {
        text += "<text name=\"t" + std::to_string(i) + "\" x=\"" + std::to_string(i % 10 * 190) + "\" y=\"" +
                std::to_string(i / 10 * 120) + "\" width=\"180\" height=\"30\" size=\"18\" color=\"#F0E6D2\" " +
                "text=\"Lübeck " + std::to_string(1000 + i * 37) + " Taler\"/>\n";
    }
    return text + "</movie>\n";
}

void BM_MovieAdvanceAndDisplay(benchmark::State& state)
{
    movie::FontLibrary fonts;
    std::string error;
    if (!fonts.addFont("$NormalFont", "DejaVuSans.ttf", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const movie::ShapedTextMetrics metrics(fonts);
    const std::string source = benchMovie();
    const movie::MovieReadResult read = movie::readMovie(source.data(), source.size());
    if (!read.movie) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    TestSupport::RecordingDeviceSetup setup{1920, 1200};
    movie::Renderer renderer;
    if (!setup.made() || !renderer.bind(setup.device)) {
        state.SkipWithError("no recording device");
        return;
    }
    renderer.setFonts(&fonts);
    d3d::callLog().enabled = false;
    movie::MovieView view(read.movie, metrics);
    view.setBackgroundAlpha(0.0f);

    const auto frame = [&] {
        view.advance(1.0f / 60.0f);
        renderer.beginFrame();
        view.display(renderer);
        renderer.endFrame();
    };
    frame(); // the glyphs are rasterised once
    const std::size_t before = renderer.quadsDrawn();
    frame();
    const std::size_t vertices = (renderer.quadsDrawn() - before) * 4;

    std::vector<Vertex> from(vertices, Vertex{1.0f, 2.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f});
    std::vector<Vertex> to(vertices);
    const double reference = BenchReference::referenceSeconds([&] {
        std::memcpy(to.data(), from.data(), vertices * sizeof(Vertex));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });

    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["ratio_to_vertex_memcpy"] = BenchReference::secondsPerIteration(state, spent) / reference;
    state.counters["vertices"] = static_cast<double>(vertices);
    d3d::callLog().enabled = true;
    renderer.unbind();
}
BENCHMARK(BM_MovieAdvanceAndDisplay)->Unit(benchmark::kMicrosecond);

} // namespace
