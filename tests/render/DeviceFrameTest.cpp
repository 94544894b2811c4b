/*
 * Runs a real `Device_Dx9` over the recording device and checks each step by the exact call lines,
 * counters, events and reference counts it leaves behind. A frame is `beginFrame` and `endFrame`,
 * which replay the appended buffers in one scene; `present` comes apart from it and also draws the
 * overlay, notices a lost device and carries out resets and mode switches. Tests steer the device
 * through the answers queued in `d3d::script()`, so a test queues them before the call that is to
 * use them. Most comparisons cover the whole log, which is why it is cleared just before the step
 * under test.
 */
#include "DeviceFixture.h"

#include "core/Messaging/Method.h"
#include "core/Report.h"
#include "render/CommandBuffer_Dx9.h"
#include "render/Context.h"
#include "render/DrawRecord.h"
#include "render/MsgDeviceBegin.h"
#include "render/Surface_Dx9.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RenderTest::DeviceFixture;
using RenderTest::logName;

// Counts the device events it hears.
struct DeviceEvents {
    void onEvent(Render::Device* device)
    {
        ++count;
        last = device;
    }
    int count = 0;
    Render::Device* last = nullptr;
};

class DeviceFrame : public DeviceFixture {
protected:
    // The fixture's `SetUp` must run first, since it resets the script and installs the clock, the
    // strings and the file tree that the device setup uses.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        Render::DeviceSettings settings = settingsForWindow();
        makeDevice(&settings);
        IDirect3DSurface9* surface = nullptr;
        // `GetRenderTarget` and `GetDepthStencilSurface` each hand out an added reference. Only
        // the log name is kept and the reference is given back at once; otherwise the live object
        // count in the fixture's `TearDown` would not come out even.
        device->d3dDevice()->GetRenderTarget(0, &surface);
        backBuffer = logName(surface);
        safeRelease(surface);
        device->d3dDevice()->GetDepthStencilSurface(&surface);
        depthStencil = logName(surface);
        safeRelease(surface);
        // Setup itself makes device and window calls. Clearing both records here lets a test
        // compare the complete list with what its own steps caused.
        d3d::callLog().clear();
        appWindow.calls.clear();
    }

    // Does not present. Overlay, loss and reset therefore happen only where a test calls `present`
    // itself.
    void frame()
    {
        device->beginFrame();
        device->endFrame();
    }

    // The lines that restore the default targets and end the scene.
    std::vector<std::string> sceneEnd() const
    {
        // The order counts, because tests compare these lines one by one: the default colour
        // target, targets 1 to 3 emptied, the depth surface, and only then the end of the scene.
        return {"SetRenderTarget(0, " + backBuffer + ")", "SetRenderTarget(1, null)", "SetRenderTarget(2, null)",
                "SetRenderTarget(3, null)", "SetDepthStencilSurface(" + depthStencil + ")", "EndScene()"};
    }

    // Callers keep the returned connection in a local for as long as they count events.
    Core::DelegateBase::ConnectionRef listen(Render::Device::DeviceDelegate& delegate, DeviceEvents& events)
    {
        return Core::DelegateBase::connectDevice(Core::makeMethod(&events, &DeviceEvents::onEvent), delegate);
    }

    // Log names of the default surfaces as they were after setup. A reset makes a new back buffer,
    // so a test that draws after one has to read this name again.
    std::string backBuffer;
    std::string depthStencil;
};

TEST_F(DeviceFrame, AFrameWithoutPassesStillRunsItsSceneAndRestoresTheDefaultTargets)
{
    DeviceEvents frames;
    const auto connection = listen(device->frameDelegate(), frames);

    frame();

    std::vector<std::string> expected{"BeginScene()"};
    for (const std::string& line : sceneEnd()) {
        expected.push_back(line);
    }
    // Equality with the full list also proves that an empty frame makes no clear or draw call.
    EXPECT_EQ(d3d::callLog().lines, expected);
    EXPECT_EQ(frames.count, 1);
    EXPECT_EQ(frames.last, device.get());
    EXPECT_FALSE(recording().inScene());
}

TEST_F(DeviceFrame, AppendedBuffersReplayInOrderInsideTheSceneAndAddTheirCounters)
{
    auto clearing = Core::makeRef<Render::CommandBuffer_Dx9>();
    clearing->clear(D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    auto drawing = Core::makeRef<Render::CommandBuffer_Dx9>();
    // One draw of one triangle, given with an object count of 3. The log shows a single
    // `DrawPrimitive` with primitive count 1, while the statistics show 1 dip, 3 objects and 3
    // triangles.
    drawing->draw(Render::DrawRecord{D3DPT_TRIANGLELIST, 0, 2, Render::DrawRecord::kNoIndices, 1, 0}, 3);
    struct Appender {
        std::vector<Render::CommandBuffer_Dx9*> buffers;
        void onFrame(Render::Device* device)
        {
            auto* dx9 = static_cast<Render::Device_Dx9*>(device);
            // A null buffer is ignored: it adds no line to the expected log and does not disturb
            // the buffers after it.
            dx9->appendCommandBuffer(nullptr);
            for (Render::CommandBuffer_Dx9* buffer : buffers) {
                dx9->appendCommandBuffer(buffer);
            }
        }
    } appender{{clearing.get(), drawing.get()}};
    // The buffers are appended from inside the frame event, which the device fires during the
    // frame, so they still make it into the scene of that same frame.
    const auto connection = device->frameDelegate().connect(&appender, &Appender::onFrame);

    frame();

    std::vector<std::string> expected{"BeginScene()", "Clear(0, 0x1, 0xFF000000, 1, 0)", "DrawPrimitive(4, 0, 1)"};
    for (const std::string& line : sceneEnd()) {
        expected.push_back(line);
    }
    EXPECT_EQ(d3d::callLog().lines, expected);
    EXPECT_EQ(device->frameStatistics()[Render::CommandBuffer_Dx9::Dips], 1u);
    EXPECT_EQ(device->frameStatistics()[Render::CommandBuffer_Dx9::Objects], 3u);
    EXPECT_EQ(device->frameStatistics()[Render::CommandBuffer_Dx9::Triangles], 3u);
    // A count of 1 is the test's own reference; the device has dropped the one it held for the
    // replay.
    EXPECT_EQ(clearing->referenceCount(), 1u) << "replayed buffers are released";
    EXPECT_EQ(drawing->referenceCount(), 1u);

    // The next frame starts its statistics again and replays only what it appended.
    appender.buffers.clear();
    // The appender stays connected but now passes only the null buffer, so anything drawn here
    // could only be left over from the frame before.
    d3d::callLog().clear();
    frame();
    EXPECT_EQ(device->frameStatistics()[Render::CommandBuffer_Dx9::Dips], 0u);
    EXPECT_TRUE(d3d::callLog().matching("DrawPrimitive").empty());
}

TEST_F(DeviceFrame, SubmittedPassesAreHeldForTheirFrameOnly)
{
    auto first = Core::makeRef<Render::Context>();
    auto second = Core::makeRef<Render::Context>();
    device->beginFrame();
    device->submit(first.get());
    device->submit(nullptr);
    device->submit(second.get());
    // Two references: the test's and the one the device took in `submit`. The null submitted in
    // between is skipped.
    EXPECT_EQ(first->referenceCount(), 2u);
    device->endFrame();
    EXPECT_EQ(first->referenceCount(), 1u);
    EXPECT_EQ(second->referenceCount(), 1u);
}

TEST_F(DeviceFrame, TheFrameBeginsWithTheMessagesPostedSinceTheLastOneThenItsOwnBeginMessage)
{
    std::vector<std::uint32_t> ids;
    std::uint64_t beginTicks = 0;
    struct Recorder {
        std::vector<std::uint32_t>* ids;
        std::uint64_t* ticks;
        void onMessage(const Core::Message& message)
        {
            ids->push_back(message.id());
            if (message.id() == Render::MsgDeviceBegin::kId) {
                *ticks = static_cast<const Render::MsgDeviceBegin&>(message).ticks();
            }
        }
    } recorder{&ids, &beginTicks};
    Core::MessageQueue& queue = *device->getMessageQueue();
    // Both ids go to the same recorder, so the order in `ids` is the order of delivery.
    const auto onBegin = queue.connect(Render::MsgDeviceBegin::kId, &recorder, &Recorder::onMessage);
    const auto onOther = queue.connect(77, &recorder, &Recorder::onMessage);

    const auto other = Core::makeRef<Core::Message>(77);
    queue.post(*other);
    EXPECT_TRUE(ids.empty()) << "the device queue waits for the frame";
    device->beginFrame();
    // 77 was posted before the frame and comes out first; 2 is the id of the begin message.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{77, 2}));
    // The clock starts at 0 and adds 5000 ticks per reading, so 5000 means that nothing in setup
    // or in `post` has read it before `beginFrame`. A new clock reading on that path would break
    // this test.
    EXPECT_EQ(beginTicks, RenderTest::SteppingClock::kStep) << "the clock's first reading";
    device->endFrame();
}

TEST_F(DeviceFrame, TimingMeasuresTheSceneAndCountsPixelsThroughAnOcclusionQuery)
{
    // Two polls go unanswered and the third brings the pixel count, hence the 3 `GetData` lines
    // expected below.
    d3d::script().occlusionPolls = 2;
    d3d::script().occlusionPixels = 1234;
    device->setStatisticsFlags(Render::Device_Dx9::Timing);
    frame();

    // Each clock reading moves 5 ms on: start, scene and end are one reading apart.
    EXPECT_EQ(device->renderCpuMs(), 5u);
    EXPECT_EQ(device->renderGpuMs(), 5u);
    EXPECT_EQ(device->pixelCount(), 1234u);
    const auto polls = d3d::callLog().matching("Query.GetData");
    EXPECT_EQ(polls.size(), 3u) << "polled with the flush flag until the answer came";
    EXPECT_NE(polls.back().find("0x1) -> 1234"), std::string::npos);
    // From the restored back buffer to the end of the log there is nothing but the scene's closing
    // lines. The polls must therefore have come before the targets were restored.
    const auto end = logFrom("SetRenderTarget(0, " + backBuffer + ")");
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end, sceneEnd());

    // Without a query there is no GPU time and no pixel count.
    d3d::script().failQueries = true;
    // The 1234 pixels and the GPU time of the frame before must not linger: both go to 0, while
    // the CPU time needs no query and stays at 5 ms.
    frame();
    EXPECT_EQ(device->renderCpuMs(), 5u);
    EXPECT_EQ(device->renderGpuMs(), 0u);
    EXPECT_EQ(device->pixelCount(), 0u);
}

TEST_F(DeviceFrame, StatisticsOverlayWritesOneTextPerFlagInOrder)
{
    d3d::script().occlusionPixels = 42;
    device->setDebugText("hello");
    struct Case {
        std::uint32_t flags;
        std::string text;
    };
    std::string counters;
    // The frames here append no buffers, so all 23 counters read 0. The doubled backslash is there
    // because the call log writes a line break as the two characters `\n`.
    for (std::size_t i = 0; i < 23; ++i) {
        counters += std::string(Render::CommandBuffer_Dx9::counterName(i)) + ": 0\\n";
    }
    // The last case sets two flags and shows that they share one text, counters first and debug
    // text last.
    const Case cases[] = {
        {Render::Device_Dx9::DebugText, "hello"},
        {Render::Device_Dx9::Timing, "RenderCpu:  5ms\\nRenderGpu:  5ms\\nPixelCount: 42\\n"},
        {Render::Device_Dx9::Counters | Render::Device_Dx9::DebugText, counters + "hello"},
    };
    for (const Case& c : cases) {
        device->setStatisticsFlags(c.flags);
        frame();
        // Drops the frame's own lines, so that only the overlay's calls remain. The frame has
        // already ended its scene, which is why the overlay opens and closes one of its own before
        // `Present`.
        d3d::callLog().clear();
        device->present();
        EXPECT_EQ(d3d::callLog().lines,
                  (std::vector<std::string>{"BeginScene()", "SetRenderState(15, 0)", "SetRenderState(7, 0)",
                                            "Font.DrawText(null, \"" + c.text + "\", 20, 20, 1280, 720, 0x0, 0xFFFFFFFF)",
                                            "EndScene()", "Present()"}))
            << "flags " << c.flags;
    }

    // The frame time runs from one overlay to the next: two clock readings (the frame's begin
    // and the overlay) of 5 ms apart.
    device->setStatisticsFlags(Render::Device_Dx9::FrameTime);
    // Timing has to be off here: its extra clock readings would each add 5 ms to the expected
    // 0.010 s.
    frame();
    d3d::callLog().clear();
    device->present();
    EXPECT_EQ(d3d::callLog().matching("Font.DrawText"),
              std::vector<std::string>{"Font.DrawText(null, \"Frametime: 0.010\\n\", 20, 20, 1280, 720, 0x0, 0xFFFFFFFF)"});

    // Without flags there is no overlay, and so no second scene either.
    device->setStatisticsFlags(0);
    d3d::callLog().clear();
    device->present();
    EXPECT_EQ(d3d::callLog().lines, std::vector<std::string>{"Present()"});
}

TEST_F(DeviceFrame, AFailedPresentOtherThanLossIsPrintedAndTheNextFrameGoesOn)
{
    d3d::script().presentResults = {E_FAIL};
    testing::internal::CaptureStdout();
    device->present();
    // The code is printed in hexadecimal; 80004005 is `E_FAIL`.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Device Error: 80004005\n");
    EXPECT_EQ(device->state(), Render::Device_Dx9::Usable);
    frame();
    EXPECT_TRUE(d3d::callLog().contains("BeginScene()"));
}

TEST_F(DeviceFrame, LossAtPresentFiresTheLostEventOnceAndFramesDropTheirPasses)
{
    DeviceEvents lost;
    DeviceEvents reset;
    const auto onLost = listen(device->lostDelegate(), lost);
    const auto onReset = listen(device->resetDelegate(), reset);

    d3d::script().presentResults = {D3DERR_DEVICELOST};
    // This answer is not used by the present that finds the loss but by the next one, which asks
    // the device whether it can be reset.
    d3d::script().cooperativeResults = {D3DERR_DEVICELOST};
    device->present();
    EXPECT_EQ(device->state(), Render::Device_Dx9::Lost);
    EXPECT_TRUE(device->isLost());
    EXPECT_EQ(lost.count, 1);
    EXPECT_EQ(lost.last, device.get());
    EXPECT_TRUE(d3d::callLog().contains("Font.OnLostDevice()"));

    // A lost frame compiles and draws nothing; its passes are released.
    auto pass = Core::makeRef<Render::Context>();
    d3d::callLog().clear();
    device->beginFrame();
    device->submit(pass.get());
    device->endFrame();
    EXPECT_EQ(pass->referenceCount(), 1u);
    // Not even an empty scene is begun on a lost device.
    EXPECT_TRUE(d3d::callLog().lines.empty());

    // Still lost: the device waits; a second loss changes nothing.
    device->present();
    // Reporting a loss again is harmless: the state is already `Lost`, so the event count stays at
    // 1.
    device->onDeviceLost();
    EXPECT_EQ(lost.count, 1);
    EXPECT_EQ(device->state(), Render::Device_Dx9::Lost);
    EXPECT_TRUE(d3d::callLog().matching("Reset").empty());
    EXPECT_EQ(reset.count, 0);
}

TEST_F(DeviceFrame, ANotResetDeviceIsResetAndGetsItsTargetsEventAndCursorBack)
{
    IDirect3DTexture9* texture = nullptr;
    // The managed pool matters, because Direct3D 9 keeps such textures across a `Reset`, whereas
    // default-pool ones must be released before it. The cursor can thus be set again afterwards
    // from the same surface.
    ASSERT_EQ(device->d3dDevice()->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              S_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    auto cursor = Core::makeRef<Render::Surface_Dx9>(level);
    // From here on the surface lives through the cursor object alone.
    safeRelease(level);
    safeRelease(texture);
    device->setCursor(3, 4, cursor.get());
    const std::string cursorLine = "SetCursorProperties(3, 4, " + logName(cursor->surface()) + ")";
    EXPECT_EQ(d3d::callLog().count(cursorLine), 1u);
    // One reference is the test's, the other the device's, which keeps the cursor in order to set
    // it again after a reset.
    EXPECT_EQ(cursor->referenceCount(), 2u);

    DeviceEvents reset;
    const auto onReset = listen(device->resetDelegate(), reset);
    d3d::script().presentResults = {D3DERR_DEVICELOST};
    d3d::script().cooperativeResults = {D3DERR_DEVICENOTRESET};
    device->present();
    d3d::callLog().clear();
    // The first present only records the loss; this one does the recovery. 0x88760869 is the
    // scripted `D3DERR_DEVICENOTRESET`, which allows the reset, and the font and cursor follow
    // only once `Reset` has succeeded.
    device->present();

    EXPECT_EQ(device->state(), Render::Device_Dx9::Usable);
    EXPECT_EQ(reset.count, 1);
    EXPECT_EQ(d3d::callLog().lines,
              (std::vector<std::string>{"TestCooperativeLevel() -> 0x88760869",
                                        "Reset(1280x720, format 0, windowed 1, refresh 0, interval 0x80000000) -> "
                                        "0x00000000",
                                        "Font.OnResetDevice()", cursorLine}));
    EXPECT_EQ(cursor->referenceCount(), 2u) << "the same cursor, held once";
    EXPECT_TRUE(appWindow.calls.empty()) << "the window stays as it was";

    // The next frame draws into the new back buffer.
    IDirect3DSurface9* surface = nullptr;
    // The name read in `SetUp` belongs to the back buffer from before the reset and would no
    // longer match.
    device->d3dDevice()->GetRenderTarget(0, &surface);
    backBuffer = logName(surface);
    safeRelease(surface);
    d3d::callLog().clear();
    frame();
    EXPECT_TRUE(d3d::callLog().contains("SetRenderTarget(0, " + backBuffer + ")"));
}

TEST_F(DeviceFrame, AltEnterTwiceGoesFullScreenWithItsRecordAndBackToTheWindowedSize)
{
    device->setFullscreenMode({1600, 900, 0, 0, 75});
    device->setWindowedMode({1024, 600, 6, 0, 0});
    TestSupport::RecordedReports reports;

    // The argument says whether to go full screen, so passing the current windowed state toggles
    // the mode, as Alt+Enter does.
    device->displayModeSwitch(device->isWindowed());
    EXPECT_TRUE(device->isLost()) << "the switch happens at the next present";
    device->present();
    EXPECT_FALSE(device->isWindowed());
    EXPECT_EQ(d3d::callLog().matching("Reset"),
              std::vector<std::string>{"Reset(1600x900, format 21, windowed 0, refresh 75, interval 0x80000000) -> "
                                       "0x00000000"});
    // The styles change before the size. Win32 applies a changed frame style at the `SetWindowPos`
    // call, and full screen has no frame, so the window is exactly 1600x900.
    EXPECT_EQ(appWindow.calls,
              (std::vector<std::string>{"SetWindowLongW(-20, 0x00000008)", "SetWindowLongW(-16, 0x840A0000)",
                                        "SetWindowPos(0, 0, 0, 0, 0, 0x23)", "ShowWindow(9)",
                                        "MoveWindow(0, 0, 1600, 900, 1)"}));
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"UpdateWindow()"});

    d3d::callLog().clear();
    appWindow.calls.clear();
    device->displayModeSwitch(device->isWindowed());
    device->present();
    EXPECT_TRUE(device->isWindowed());
    EXPECT_EQ(device->state(), Render::Device_Dx9::Usable);
    EXPECT_EQ(d3d::callLog().matching("Reset"),
              std::vector<std::string>{"Reset(1024x600, format 0, windowed 1, refresh 0, interval 0x80000000) -> "
                                       "0x00000000"});
    // Back from full screen the window takes its frame again and the windowed size.
    EXPECT_EQ(appWindow.calls,
              (std::vector<std::string>{"SetWindowLongW(-20, 0x00000000)", "SetWindowLongW(-16, 0x04CF0000)",
                                        "SetWindowPos(-2, 0, 0, 0, 0, 0x23)", "ShowWindow(9)",
                                        "MoveWindow(0, 0, 1040, 639, 1)"}));

    // One report per switch, each naming the mode being switched to, not the one being left.
    ASSERT_EQ(reports.lines().size(), 2u);
    EXPECT_NE(reports.lines()[0].find("Report from 'Render::Device_Dx9::displayModeSwitch' : Got displaymode "
                                      "switch( 1600x900@75 fullscreen)"),
              std::string::npos);
    EXPECT_NE(reports.lines()[1].find("Got displaymode switch( 1024x600@0 windowed)"), std::string::npos);
}

TEST_F(DeviceFrame, AFailedFullScreenResetComesBackWindowed)
{
    device->displayModeSwitch(true);
    // Only one failure is queued, so the second present's reset succeeds.
    d3d::script().resetResults = {D3DERR_INVALIDCALL};
    device->present();
    EXPECT_TRUE(device->isLost());
    EXPECT_TRUE(device->isWindowed()) << "the next attempt resets into the windowed mode";

    d3d::callLog().clear();
    device->present();
    EXPECT_EQ(device->state(), Render::Device_Dx9::Usable);
    EXPECT_EQ(d3d::callLog().matching("Reset"),
              std::vector<std::string>{"Reset(1280x720, format 0, windowed 1, refresh 0, interval 0x80000000) -> "
                                       "0x00000000"});
}

TEST_F(DeviceFrame, AFullScreenResetWaitsWhileTheDeviceCannotBeReset)
{
    device->displayModeSwitch(true);
    // The first answer lets present try; the second, inside the reset, says no.
    d3d::script().cooperativeResults = {S_OK, D3DERR_DEVICELOST};
    device->present();
    EXPECT_TRUE(device->isLost());
    EXPECT_TRUE(d3d::callLog().matching("Reset").empty());
    // Both scripted answers are used up, so the pending reset now goes through without another
    // call to `displayModeSwitch`.
    device->present();
    EXPECT_EQ(device->state(), Render::Device_Dx9::Usable);
}

TEST_F(DeviceFrame, AResizedWindowIsMovedOnTheWindowedReset)
{
    // The window no longer has the device's size, so the reset moves it back to 1280x720 plus the
    // frame: 1296x759. When the size still matches, a windowed reset leaves the window alone.
    appWindow.setClientSize(800, 500);
    device->displayModeSwitch(false);
    device->present();
    EXPECT_EQ(device->state(), Render::Device_Dx9::Usable);
    EXPECT_EQ(appWindow.calls.back(), "MoveWindow(0, 0, 1296, 759, 1)");
}

TEST_F(DeviceFrame, ActivationEventsAndTheCursorReachTheDevice)
{
    DeviceEvents activated;
    DeviceEvents deactivated;
    const auto a = listen(device->activatedDelegate(), activated);
    const auto d = listen(device->deactivatedDelegate(), deactivated);
    device->onActivate();
    device->onDeactivate();
    // Unlike a loss, a repeated deactivation is not filtered: each call fires the event.
    device->onDeactivate();
    EXPECT_EQ(activated.count, 1);
    EXPECT_EQ(deactivated.count, 2);

    device->showCursor(true);
    EXPECT_EQ(d3d::callLog().lines, std::vector<std::string>{"ShowCursor(1)"});
}

TEST_F(DeviceFrame, TextureDetailStopsAt8AndAlwaysEvictsManagedResources)
{
    device->setTextureDetail(12);
    EXPECT_EQ(device->textureDetail(), 8u);
    device->setTextureDetail(8);
    EXPECT_EQ(device->textureDetail(), 8u);
    device->setTextureDetail(2);
    EXPECT_EQ(device->textureDetail(), 2u);
    // Three calls, three evictions: it happens even when 8 is set over 8 and nothing changes.
    EXPECT_EQ(d3d::callLog().count("EvictManagedResources()"), 3u);
}

} // namespace
