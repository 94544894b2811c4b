/*
 * Creates the queue with the player, so messageQueue() has one to dereference.
 */
#include "client/Interim/CGFxPlayer.h"

namespace NGFxGUI {

CGFxPlayer::CGFxPlayer() : m_queue(Core::makeRef<Core::MessageQueue>()) {}

} // namespace NGFxGUI
