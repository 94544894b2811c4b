#include "client/GuiSignal.h"
#include "client/Interim/CGFxPlayer.h"
#include "support/ReplacedInstance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Received {
    std::uint32_t id;
    std::uint32_t signal;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    bool operator==(const Received&) const = default;
};

class SignalListener {
public:
    void onSignal(const Core::Message& message)
    {
        const auto& signal = static_cast<const Client::GuiSignal&>(message);
        received.push_back({message.id(), signal.signal(), signal.a(), signal.b(), signal.c()});
    }
    std::vector<Received> received;
};

TEST(GuiSignalTest, SignalsArriveOnTheGuiPlayersQueueUnderTheirOwnMessageId)
{
    auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    const TestSupport::ReplacedInstance<NGFxGUI::CGFxPlayer> installed(player.get());
    SignalListener listener;
    const auto connection13 =
        player->messageQueue().connect(Client::GuiSignal::messageId(13), &listener, &SignalListener::onSignal);
    const auto connection69 =
        player->messageQueue().connect(Client::GuiSignal::messageId(69), &listener, &SignalListener::onSignal);

    Client::GuiSignal::send(13, 0, -1, 0);
    Client::GuiSignal::send(69, 0, -1, 0);
    Client::GuiSignal::send(14, 0, -1, 0); // nobody listens to 14
    EXPECT_TRUE(listener.received.empty()) << "delivered when the GUI dispatches its queue";
    player->messageQueue().dispatchAll();

    EXPECT_EQ(Client::GuiSignal::messageId(13), 0xD1102u);
    const std::vector<Received> expected = {{0xD1102u, 13, 0, -1, 0}, {0x451102u, 69, 0, -1, 0}};
    EXPECT_EQ(listener.received, expected);
}

TEST(GuiSignalTest, WithoutAGuiPlayerASignalGoesNowhere)
{
    const TestSupport::ReplacedInstance<NGFxGUI::CGFxPlayer> none(nullptr);
    Client::GuiSignal::send(12, 1, 2, 3);
    SUCCEED();
}

} // namespace
