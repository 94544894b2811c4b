// The clocks of the shaders: the views' "g_Time" (game time and real time) beside the view
// manager's real-time "g_Time", and the glide of a configured vector parameter, each frame
// started by the device with an injected tick source.
#include "../ClientConfigDoubles.h"

#include "client/Simulation/Simulation.h"
#include "client/View/ScaledTimeParameter.h"
#include "client/View/ViewVectorParameter.h"
#include "core/RefPtr.h"
#include "platform/kit/TickSource.h"
#include "render/TimeParameter.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"
#include "support/ClientHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

class ManualClock : public kit::TickSource {
public:
    static constexpr std::uint64_t kFrequency = 1000000;

    explicit ManualClock(const std::uint64_t* ticks) : m_ticks(ticks) {}
    std::uint64_t tickCounter() const override { return *m_ticks; }
    std::uint64_t ticksPerSecond() const override { return kFrequency; }

private:
    const std::uint64_t* m_ticks;
};

// A client with a device, a running simulation and its frame clock.
class TimedClient final : public ClientTest::ClientDataDouble {
public:
    Client::Simulation* getSimulation() override { return &simulation; }
    const Shared::TimeInfo* getTimeInfo() override { return &time; }

    Shared::TimeInfo time;
    Client::Simulation simulation;
};

class ViewTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kit::TickSource::replaceInstance(std::make_unique<ManualClock>(&ticks));
        client.device = device.get();
        client.time.frequency = ManualClock::kFrequency;
        client.time.ticks = ticks;
        ASSERT_TRUE(client.simulation.init(&client, *rules));
    }
    void TearDown() override
    {
        client.simulation.shutdown();
        kit::TickSource::replaceInstance(nullptr);
    }

    // The clock moves on by the milliseconds; the client's simulation takes its frame, then
    // the device starts the frame.
    void frame(std::uint64_t milliseconds)
    {
        ticks += milliseconds * (ManualClock::kFrequency / 1000);
        client.time.ticks = ticks;
        client.time.seconds = static_cast<float>(ticks) / static_cast<float>(ManualClock::kFrequency);
        client.simulation.update();
        device->beginFrame();
    }

    static void expectVector(const Render::Vector4& actual, const Render::Vector4& expected, const std::string& what)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
        EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
        EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
        EXPECT_FLOAT_EQ(actual.w, expected.w) << what;
    }

    std::uint64_t ticks = 2 * ManualClock::kFrequency; // the counter stands at 2 s
    Core::RefPtr<Shared::DataMgr> rules = TestSupport::clientRules();
    Core::RefPtr<ClientTest::DeviceDouble> device = Core::makeRef<ClientTest::DeviceDouble>();
    TimedClient client;
};

TEST_F(ViewTimeTest, TheViewsTimeRunsAtTheGameSpeedBesideTheRealTime)
{
    client.simulation.timer()->setSpeed(3); // speed value 50: five game seconds a second
    client.simulation.paused(false);
    frame(0);

    const auto real = Core::makeRef<Render::TimeParameter>(device.get(), 1.0f);
    const auto scaled = Core::makeRef<Client::ScaledTimeParameter>(&client);
    ASSERT_TRUE(scaled->isConnected());
    EXPECT_STREQ(scaled->getName(), "g_Time");
    expectVector(scaled->getValue(), {}, "zero until the first frame");

    frame(250);
    expectVector(scaled->getValue(), {1.25f, 1.25f, 2.25f, 0.25f}, "first frame");
    expectVector(real->getValue(), {2.25f, 0.25f, 0.0f, 0.0f}, "the manager's parameter, real time first");
    frame(250);
    expectVector(scaled->getValue(), {2.5f, 1.25f, 2.5f, 0.25f}, "second frame");
    expectVector(real->getValue(), {2.5f, 0.25f, 0.0f, 0.0f}, "the manager's parameter");

    // Paused, the game time stands while the real time goes on.
    client.simulation.paused(true);
    frame(500);
    expectVector(scaled->getValue(), {2.5f, 0.0f, 3.0f, 0.5f}, "paused");

    // Normal speed: one game second a second.
    client.simulation.timer()->setSpeed(Client::Simulation::kNormalSpeed);
    client.simulation.paused(false);
    frame(1000);
    expectVector(scaled->getValue(), {3.5f, 1.0f, 4.0f, 1.0f}, "normal speed");
}

TEST_F(ViewTimeTest, WithoutASimulationClockTheGameTimeIsZero)
{
    ClientTest::ClientDataDouble bare;
    bare.device = device.get();
    const auto scaled = Core::makeRef<Client::ScaledTimeParameter>(&bare);
    frame(500);
    expectVector(scaled->getValue(), {0.0f, 0.0f, 2.5f, 0.5f}, "real time only");

    // Without a device nothing subscribes; the parameter stays zero.
    ClientTest::ClientDataDouble headless;
    const auto unconnected = Core::makeRef<Client::ScaledTimeParameter>(&headless);
    EXPECT_FALSE(unconnected->isConnected());
    frame(500);
    expectVector(unconnected->getValue(), {}, "no device");
}

TEST_F(ViewTimeTest, AConfiguredVectorRestsUntilItGlidesToItsTarget)
{
    const Render::Vector4 configured{1.0f, 2.0f, 3.0f, 4.0f};
    const auto parameter = Core::makeRef<Client::ViewVectorParameter>("g_wind", configured);
    expectVector(parameter->startValue(), configured, "start");
    expectVector(parameter->targetValue(), configured, "target");
    EXPECT_EQ(parameter->startTime(), 0.0f);
    EXPECT_EQ(parameter->endTime(), 0.0f);
    parameter->connect(device.get());

    // Resting, a frame only records its time.
    frame(500);
    EXPECT_FLOAT_EQ(parameter->frameTime(), 0.5f);
    expectVector(parameter->getValue(), configured, "resting");

    // Over one second from the last frame's time to the target, in a straight line.
    parameter->glideTo({5.0f, 6.0f, 7.0f, 8.0f}, 1.0f);
    EXPECT_FLOAT_EQ(parameter->startTime(), 0.5f);
    EXPECT_FLOAT_EQ(parameter->endTime(), 1.5f);
    frame(250);
    expectVector(parameter->getValue(), {2.0f, 3.0f, 4.0f, 5.0f}, "a quarter of the way");
    frame(500);
    expectVector(parameter->getValue(), {4.0f, 5.0f, 6.0f, 7.0f}, "three quarters");
    frame(400); // past the end time: at the target
    expectVector(parameter->getValue(), {5.0f, 6.0f, 7.0f, 8.0f}, "arrived");
    parameter->setValue(configured);
    frame(100);
    expectVector(parameter->getValue(), configured, "resting again after the glide");

    // No seconds: at once.
    parameter->glideTo({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    expectVector(parameter->getValue(), {0.0f, 0.0f, 0.0f, 1.0f}, "at once");
    frame(100);
    expectVector(parameter->getValue(), {0.0f, 0.0f, 0.0f, 1.0f}, "stays");
}

} // namespace
