#pragma once
// A state manager inside a client that has the parts the manager drives: the game (a double),
// the views and UI proxies (stand-ins whose calls the log keeps), the sound (on, its contexts
// read from the music machine's queue), the message queue, the options, the Translation and the
// real-time events; and a GUI player over the bundled movies, whose signal queue and movies the
// tests read.
#include "ActiveSound.h"
#include "ClientDataDouble.h"
#include "QueuedRequests.h"
#include "client/ObserveRequests.h"
#include "RecordingViewMgr.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Music.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundState.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ViewMgr.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "core/Messaging/MessageQueue.h"
#include "services/gui/CGFxPlayer.h"
#include "shared/Sync/RtEventList.h"
#include "shared/Sync/Translation.h"
#include "support/ClientServices.h"
#include "support/GuiMovies.h"
#include "support/ReplacedInstance.h"
#include "support/ServerAccessDouble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ClientTest {

class StateClient : public ClientDataDouble {
public:
    TestSupport::ServerAccessDouble server;
    ClientTest::RecordingViewMgr views;
    Client::Sound sound;
    Client::UiProxySet proxies;
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Client::UserOptions options;
    Shared::Translation translation;
    Client::RtEventList events{*this};
    Client::StateMgr state;

    Client::ViewMgr* getViewMgr() override { return &views; }
    Shared::Translation* getTranslation() override { return &translation; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::Sound* getSound() override { return &sound; }
    Core::MessageQueue* getMessageQueue() override { return queue.get(); }
    Client::UserOptions* getUserOptions() override { return &options; }
    Client::RtEventList* getRtEvents() override { return &events; }
    Client::ServerAccess* getServerAccess() override { return &server; }
    Client::SendActionQueue* getSendQueue() override { return requests; }
    Client::Simulation* getSimulation() override { return simulation; }

    Client::SendActionQueue* requests = nullptr;
    Client::Simulation* simulation = nullptr; // none unless a test gives the client one
};

struct Signal {
    std::uint32_t id;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    bool operator==(const Signal&) const = default;
};

inline void PrintTo(const Signal& signal, std::ostream* out)
{
    *out << "{" << signal.id << ", " << signal.a << ", " << signal.b << ", " << signal.c << "}";
}

class StateMgrFixture : public ::testing::Test {
protected:
    StateMgrFixture()
    {
        client.guiSignals = &guiSignals;
        client.guiPlayer = player;
        guiSignals.subscribe(player->messageQueue());
        client.requests = &sendQueue;
        client.state.init(&client, &sendQueue);
    }

    Client::StateMgr& state() { return client.state; }
    // The observe requests sent since the last look.
    std::vector<ObserveTest::Observed> observed() { return ObserveTest::observedIn(sendQueue); }
    Client::Observation& observation() { return client.state.observation(); }

    // Makes the state current from wherever the manager is, the game letting every state go.
    void goTo(std::uint32_t target)
    {
        client.server.worldSynchronised = true;
        client.server.localPlayerKnown = true;
        client.server.finishStop();
        state().clearStateQueue();
        state().pushState(target);
        state().switchState();
        ASSERT_EQ(state().currentState(), target);
        client.server.worldSynchronised = false;
        client.server.localPlayerKnown = false;
        state().processWindowRequests();
        takeSignals();
        takeMessages();
        takeSoundContexts();
        services.clear();
        client.server.calls.clear();
    }

    std::vector<Signal> takeSignals()
    {
        std::vector<Signal> signals;
        while (auto message = player->messageQueue().pop()) {
            const auto& signal = static_cast<const Client::GuiSignal&>(*message);
            signals.push_back({static_cast<std::uint32_t>(signal.signal()), signal.a(), signal.b(), signal.c()});
        }
        return signals;
    }

    std::vector<std::uint32_t> takeMessages()
    {
        std::vector<std::uint32_t> ids;
        while (auto message = client.queue->pop()) {
            ids.push_back(message->id());
        }
        return ids;
    }

    // The movie of the open window, or none.
    const NGFxGUI::GuiMovieBase* windowMovie(std::uint32_t window) const
    {
        for (const auto& entry : client.state.openWindows()) {
            if (entry.window == window) {
                return entry.movie;
            }
        }
        return nullptr;
    }

    // The context kinds set on the sound since the last call (the states queued on the music
    // machine, which no update takes while the sound is not updated).
    std::vector<std::int32_t> takeSoundContexts()
    {
        std::vector<std::int32_t> kinds;
        const Client::Music* music = client.sound.getMusic();
        if (music == nullptr) {
            return kinds;
        }
        for (std::size_t i = m_soundContextsSeen; i < music->queue().size(); ++i) {
            kinds.push_back(music->queue()[i]->kind());
        }
        m_soundContextsSeen = music->queue().size();
        return kinds;
    }

    // The requests of one type the observation and the proxies queued, in order.
    template <class R>
    std::vector<const R*> queued() const
    {
        return queuedRequests<R>(sendQueue);
    }

    std::vector<std::uint32_t> openWindowIds() const
    {
        std::vector<std::uint32_t> ids;
        for (const auto& entry : client.state.openWindows()) {
            ids.push_back(entry.window);
        }
        return ids;
    }

    TestSupport::ClientServices services;
    // The GUI player over the bundled movies: the windows' and states' movies are read from them.
    TestSupport::GuiMovies gui;
    NGFxGUI::CGFxPlayer* player = gui.player.get();
    Client::GuiSignalDispatcher guiSignals;
    // Where the observation's requests go.
    Client::SendActionQueue sendQueue;
    StateClient client;
    // The sound is on, as after the client's start.
    ActiveSound sound{client.sound, client, {}};

private:
    std::size_t m_soundContextsSeen = 0;
};

} // namespace ClientTest
