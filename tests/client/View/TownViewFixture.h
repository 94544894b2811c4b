/*
 * Puts a TownView into a small working client, where a test can drive it and read back what it
 * did. SetUp() first replaces process-wide services (type library, generic manager, local clock,
 * report sink), then wires the client, then makes the observed town and last the view; TearDown()
 * takes these apart again. Between the two, a test adds buildings, traders and offices, steps the
 * view with frame(), and reads the outcome from the received signals, the bells, the reports and
 * the loading window requests. Reports gather in a static list that outlives a single test, so
 * set-up empties it.
 */
#pragma once
// The town view on the recording device with a client, a town of the static data and the
// client's and the GUI's queues, for the town view's tests.
#include "Object/ObjectFixture.h"

#include "client/ActiveSound.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/Observation.h"
#include "client/UserOptions.h"
#include "client/View/Helper/BerthTable.h"
#include "client/View/Helper/BoidMan.h"
#include "client/View/Helper/GameCam.h"
#include "client/View/Helper/Minimap.h"
#include "client/View/Helper/ObjectGrid.h"
#include "client/View/Helper/TownSplines.h"
#include "database/TownMap/DecoObject.h"
#include "shared/Data/Files/DataMgr.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Helper/WeatherMgr.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/TownView.h"
#include "client/View/ViewMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "core/Vfs/FsConversionProvider.h"
#include "core/Vfs/GenericManager.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSpline.h"
#include "client/View/TownObjects.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/os/LocalClock.h"
#include "render/Batch.h"
#include "render/Context.h"
#include "render/DeviceObjects/MaterialData.h"
#include "render/Material.h"
#include "render/MatrixParameter.h"
#include "render/Mesh.h"
#include "render/ParameterTypes.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "render/TextureShader.h"
#include "render/VertexBuffer.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/Sync/TimeInfo.h"
#include "support/ClientServices.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using Client::TownView;
constexpr float kPi = std::numbers::pi_v<float>;

// The local time of day a test sets; none: the clock cannot be read.
class TestClock : public os::LocalClock {
public:
    // Keeps a reference, not a copy, so a time the test assigns later shows at the next now(). The
    // optional must therefore outlive the clock.
    explicit TestClock(std::optional<os::LocalTime>& time) : m_time(time) {}
    std::optional<os::LocalTime> now() const override { return m_time; }

private:
    std::optional<os::LocalTime>& m_time;
};

// The sink is a free function without access to the fixture, so its lines go to this static list.
// With the unnamed namespace, each source file that includes the header has a list of its own.
std::vector<std::string>& reports()
{
    static std::vector<std::string> lines;
    return lines;
}

// Keeps one level and drops the others. The text is taken by its length, not up to a terminator:
// code 12 with "abcdef" and length 3 is stored as "12 abc".
void recordReport(std::uint32_t code, int level, const char* text, int length)
{
    if (level == Core::ReportLevelReport) {
        reports().push_back(std::to_string(code) + " " + std::string(text, static_cast<std::size_t>(length)));
    }
}

// A view manager whose current kind the test sets; it owns no views.
class KindViewMgr : public Client::ViewMgr {
public:
    std::int32_t currentKind() const override { return kind; }
    std::int32_t kind = kTown;
};

class TownViewTest : public ObjectTest::ObjectFixture {
protected:
    // The static town-map records: town 1 lies at (100, 0, -50), its sea to orientation 2.
    static constexpr std::uint8_t kTown = 1;
    static constexpr float kOffsetX = 100.0f;
    static constexpr float kOffsetZ = -50.0f;

    void SetUp() override
    {
        // Must come first: the type registrations below go into whichever library is the current
        // instance, and TearDown() removes that library last.
        m_library.emplace(Core::makeRef<Serialization::TypeLibrary>().get());
        ObjectFixture::SetUp();
        Render::StateSet::registerType();
        Render::MaterialData::registerType();
        Render::registerParameterTypes(*Serialization::TypeLibrary::instance());
        m_generic.emplace(Core::makeRef<Core::GenericManager>().get());
        os::LocalClock::replaceInstance(std::make_unique<TestClock>(localTime));
        // The sink in place before is remembered so that TearDown() can put it back.
        m_previousSink = Core::replaceReportSink(recordReport);
        reports().clear();

        clientQueue = Core::makeRef<Core::MessageQueue>();
        guiQueue = Core::makeRef<Core::MessageQueue>();
        client.messageQueue = clientQueue.get();
        client.guiSignals = &signals;
        signals.subscribe(*guiQueue);
        // These two signals alone reach receivedSignals; a test that waits for another one has to
        // connect it too.
        for (const Client::GuiSignalId id : {Client::GuiSignalId::TownViewEntered, Client::GuiSignalId::TownViewLeft}) {
            signalConnections.push_back(
                guiQueue->connect(Client::GuiSignal::messageId(id), this, &TownViewTest::onSignal));
        }
        client.sound = &sound;
        // The bell is the one event named here, and takeBells() relies on that: it returns what is
        // playing without looking at event names.
        activeSound.emplace(sound, client, std::vector<std::string>{TownView::kBellEvent});
        client.random = &random;
        client.timeInfo = &timeInfo;
        client.userOptions = &options;
        parts->stateMgr.init(&client, nullptr);
        parts->proxies.game().setClient(&client);
        parts->simulation.setWorld(Core::makeRef<Database::World>().get());
        parts->simulation.paused(false);

        // Gives indices 0 to 2, so kTown (1) is valid; the resize has to precede the writes to
        // that entry.
        rules->towns.resize(3);
        rules->towns[kTown].terrainOffset = {kOffsetX, kOffsetZ};
        rules->towns[kTown].seaDirection = 2;
        rules->cameraViews.views[Shared::CameraViewData::TownView] = Client::GameCam::defaultRecord();
        // Overrides the axis of the default record, so it has to follow the assignment of the
        // whole record.
        rules->cameraViews.views[Shared::CameraViewData::TownView].axis = {0.0f, -1.0f, 1.0f, 0.0f};

        town = Core::makeRef<Database::Town>();
        town->index = kTown;
        town->dataPart = Core::makeRef<Database::HideoutData>();
        parts->stateMgr.observation().observeTown(town.get());

        // The town is the current view.
        client.viewMgr = &views;
        townView = Core::makeRef<TownView>();
        view = townView.get();
        // Runs once the client's queues, sound, time and options are set and the town is observed,
        // so the view finds them in place.
        view->init(&client);
        services.clear();
    }
    // GoogleTest also calls this after a fatal failure in SetUp(), so the view and the town may
    // still be null here.
    void TearDown() override
    {
        if (view != nullptr) {
            view->leave();
            view->release();
        }
        activeSound.reset();
        townView.reset();
        // A frame lets the device go of what was handed to it since the last one.
        device->beginFrame();
        device->endFrame();
        client.viewMgr = nullptr;
        parts->stateMgr.observation().observeTown(nullptr);
        parts->stateMgr.observation().setLocalPlayer(nullptr);
        parts->stateMgr.release();
        if (town) {
            town->buildings.clear();
            town->dataPart.reset();
        }
        town.reset();
        // Traders and offices are released after the buildings, which were given plain pointers to
        // the offices.
        records.clear();
        signals.unsubscribe(*guiQueue);
        signalConnections.clear();
        guiQueue.reset();
        clientQueue.reset();
        Core::replaceReportSink(m_previousSink);
        // Drops the TestClock while the localTime it refers to still exists.
        os::LocalClock::replaceInstance(nullptr);
        m_generic.reset();
        ObjectFixture::TearDown();
        m_library.reset();
    }

    // The cast holds because this handler is connected under GuiSignal ids only.
    void onSignal(const Core::Message& message)
    {
        receivedSignals.push_back(static_cast<const Client::GuiSignal&>(message).signal());
    }
    // Call this before reading receivedSignals: onSignal() is run by the queue's dispatch.
    void dispatchSignals() { guiQueue->dispatchAll(); }

    // A building of the town of the type, its plot's corner 0 at the town-map point.
    Database::Building* building(std::uint8_t type, float x, float z, Database::Office* office = nullptr)
    {
        auto made = Core::makeRef<Database::Building>();
        Database::CollisionBox plot;
        plot.setFromPoseDefault({x, z, 0.0f});
        made->initializeFromPlot(plot, type, 0);
        made->office = office;
        // The town's list keeps the building alive; the returned pointer is valid until that list
        // lets go of it.
        town->buildings.push_back(made);
        return made.get();
    }
    Database::Trader* trader(std::uint32_t kind)
    {
        auto made = Core::makeRef<Database::Trader>();
        made->kind = kind;
        // The record list owns the trader, so the caller may hold the plain pointer until
        // TearDown(). Making a trader does not make it the local player.
        records.push_back(Core::RefPtr<Database::Data>(made.get()));
        return made.get();
    }
    Database::Office* officeOf(Database::Trader* owner)
    {
        auto made = Core::makeRef<Database::Office>();
        made->owner = owner;
        records.push_back(Core::RefPtr<Database::Data>(made.get()));
        return made.get();
    }

    // One frame step and render; the device's frame ends, letting go of the passes it was given.
    void frame(float time)
    {
        // Set before the update, so code reading the client's time sees the same value that
        // update() receives.
        timeInfo.seconds = time;
        view->update(time);
        device->beginFrame();
        view->render();
        device->endFrame();
    }
    // The reports of the view itself (the minimap's quad reports on the same channel).
    static std::vector<std::string> viewReports()
    {
        std::vector<std::string> found;
        for (const std::string& line : reports()) {
            // The quote in front and the :: behind tie the match to TownView's own members:
            // 'Client::TownViewX::f' would not match. Lines stay in the list, so a second call
            // returns them again.
            if (line.find("'Client::TownView::") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // The bells rung since the last call: the kit's clock stands, so every bell rung still plays.
    std::vector<ClientTest::Playing> takeBells()
    {
        const std::vector<ClientTest::Playing> playing = activeSound->playing();
        // Skips the entries earlier calls returned: with 2 seen and 5 playing, entries 2, 3 and 4
        // are returned and 5 is remembered. The playing list must not shrink between calls, or the
        // start would lie past its end.
        std::vector<ClientTest::Playing> rung(playing.begin() + static_cast<std::ptrdiff_t>(m_bellsSeen), playing.end());
        m_bellsSeen = playing.size();
        return rung;
    }
    const Render::BaseParameter* mainParameter(const char* name) const
    {
        return view->mainPass()->stateSet()->find(Render::BaseParameter::internName(name));
    }

    // Empty at first, so the clock cannot be read until a test assigns a time.
    std::optional<os::LocalTime> localTime;
    Client::Sound sound;
    std::optional<ClientTest::ActiveSound> activeSound;
    std::size_t m_bellsSeen = 0;
    // The fixed seed gives each test the same random sequence on every run.
    Core::MT19937 random{7};
    Shared::TimeInfo timeInfo;
    Client::UserOptions options;
    TestSupport::ClientServices services;
    Core::RefPtr<Core::MessageQueue> clientQueue;
    Core::RefPtr<Core::MessageQueue> guiQueue;
    Client::GuiSignalDispatcher signals;
    std::vector<Core::MessageQueue::ConnectionRef> signalConnections;
    std::vector<Client::GuiSignalId> receivedSignals;
    KindViewMgr views;
    Core::RefPtr<TownView> townView;
    TownView* view = nullptr;
    Core::RefPtr<Database::Town> town;
    std::vector<Core::RefPtr<Database::Data>> records;

    // The requests to open or close the loading window, in order.
    std::vector<Client::StateMgr::WindowRequest> loadingRequests() const
    {
        std::vector<Client::StateMgr::WindowRequest> requests;
        for (const auto& request : parts->stateMgr.windowRequests()) {
            if (request.window == Client::UiProxyGame::kLoadingWindow) {
                requests.push_back(request);
            }
        }
        return requests;
    }

private:
    // Optionals let SetUp() and TearDown() decide when the replacements begin and end, so the
    // library can enclose the base fixture's own set-up and tear-down.
    std::optional<TestSupport::ReplacedInstance<Serialization::TypeLibrary>> m_library;
    std::optional<TestSupport::ReplacedInstance<Core::GenericManager>> m_generic;
    Core::ReportSink m_previousSink = nullptr;
};


} // namespace
