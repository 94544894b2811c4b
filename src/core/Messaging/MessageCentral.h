#pragma once
#include "core/CountedSingleton.h"
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Core {

class MessageChannel;
class MessageQueue;

// The singleton that owns the channels by name and hands out the dynamic numbers of message ids.
class MessageCentral : public ReferencedObject,
                       public CountedSingleton<MessageCentral, SingletonCreation::ByList> {
public:
    static constexpr const char* kSingletonName = "MessageCentral";

    // Dynamic numbers fill the id's high 16 bits.
    static constexpr std::uint32_t kMaxDynamicNumber = 0xFFFF;
    // Id of the central's errors (site code and kit error id).
    static constexpr std::uint32_t kErrorId = 0x12345678;

    // The numbers of one key: released numbers are reused first-released, first-reused before
    // the highest number grows.
    class FreeListContainer {
    public:
        // 0 when every number up to kMaxDynamicNumber is in use.
        std::uint32_t take();
        void giveBack(std::uint32_t number) { m_released.push_back(number); }
        std::uint32_t highest() const { return m_highest; }

    private:
        std::deque<std::uint32_t> m_released;
        std::uint32_t m_highest = 0;
    };

    MessageCentral();
    ~MessageCentral() override;

    // The channel of the name, made on first use (its name interned); the queue becomes a
    // member. The caller adds its own reference to the channel.
    MessageChannel* joinChannel(MessageQueue* queue, const char* name);
    // Takes the queue out of the named channel; a channel left empty is dropped. An unknown
    // name is ignored.
    void leaveChannel(MessageQueue* queue, const char* name);
    MessageChannel* findChannel(const char* name) const;

    // The next number for the key (the message type byte): 1, 2, ... with released numbers
    // reused first. Running out of the 65535 numbers an id can carry is a fatal error.
    std::uint32_t allocDynamicId(std::uint32_t key);
    // Gives a number back; a key that never had a number is a fatal kit error.
    void releaseDynamicId(std::uint32_t key, std::uint32_t number);

private:
    std::unordered_map<std::uint32_t, FreeListContainer> m_freeLists;
    std::unordered_map<std::string_view, RefPtr<MessageChannel>> m_channels; // keys: interned names
    std::mutex m_idLock;
};

} // namespace Core
