// The movie file reader on arbitrary bytes: a refusal is fine, a crash or a sanitizer report is
// not. An accepted movie is also played: its first frame, mouse, key and character events over
// its clips, its variables read and written, its timelines played on, and a frame drawn on the
// recording device.
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "platform/movie/Renderer.h"
#include "platform/render/RecordingDevice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// Asks every clip for the mouse events and every text field for its focus and text reports,
// and reads and writes a few members on the way.
void visit(movie::MovieView& view, movie::DisplayNode& node, int& budget)
{
    if (--budget < 0) {
        return;
    }
    const std::string path = node.path();
    view.invoke("addMovieClipMouseHandler", {movie::Value::fromUtf8(path), movie::Value(0x7FFFFFFF)});
    view.invoke("addMovieClipFocusHandler", {movie::Value::fromUtf8(path)});
    view.invoke("addMovieClipInputHandler", {movie::Value::fromUtf8(path)});
    view.getVariable(path + "._width");
    view.getVariable(path + ".textWidth");
    view.getVariable(path + ".text.length");
    view.setVariable(path + "._alpha", movie::Value(50.0));
    view.invoke(path + ".gotoAndPlay", {movie::Value(2.0)});
    view.invoke(path + ".gotoAndStop", {movie::Value(u"Press")});
    view.invoke(path + ".play", {});
    for (const auto& child : node.children()) {
        visit(view, *child, budget);
    }
}

struct Calls : movie::ExternalInterface {
    void callback(movie::MovieView& view, const char* method, std::span<const movie::Value> args) override
    {
        // A script's call answered by reading what it names, as the GUI does.
        view.getVariable(method);
        calls += args.size();
    }
    std::size_t calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const movie::MovieReadResult result = movie::readMovie(data, size);
    if (!result.movie) {
        return 0;
    }
    static IDirect3DDevice9* device = [] {
        d3d::setRecordingEveryDeviceType(true);
        d3d::callLog().enabled = false;
        IDirect3D9* adapter = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = 1920;
        parameters.BackBufferHeight = 1200;
        parameters.Windowed = 1;
        IDirect3DDevice9* made = nullptr;
        adapter->CreateDevice(0, D3DDEVTYPE_NULLREF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &made);
        return made;
    }();
    static movie::Renderer renderer;
    static const bool bound = renderer.bind(device);

    movie::MovieView view(result.movie);
    Calls calls;
    view.setExternalInterface(&calls);
    view.advance(0.01f);
    int budget = 200;
    visit(view, view.root(), budget);
    const float points[][2] = {{0, 0}, {100, 100}, {960, 600}, {1919, 1199}, {-5, 3000}};
    for (const auto& point : points) {
        for (const int type : {movie::MouseEvent::kMove, movie::MouseEvent::kButtonDown, movie::MouseEvent::kWheel,
                               movie::MouseEvent::kButtonUp}) {
            movie::MouseEvent event;
            event.type = type;
            event.x = point[0];
            event.y = point[1];
            event.wheelDelta = 1.0f;
            view.handleMouseEvent(event);
        }
        view.hitTest(point[0], point[1]);
    }
    view.handleKeyEvent({movie::KeyEvent::kKeyDown, 8});
    for (const char16_t c : std::u16string(u"Hanse 1370\r")) {
        view.handleCharEvent(c);
    }
    // Every playing clip steps, the frames report, and their reports change frames again.
    for (int i = 0; i < 5; ++i) {
        view.advance(0.05f);
    }
    view.setVariable("_level0._xscale", movie::Value(75.0));
    if (bound && renderer.beginFrame()) {
        view.display(renderer);
        renderer.endFrame();
    }
    return 0;
}
