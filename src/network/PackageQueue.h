#pragma once
#include "core/RefPtr.h"
#include "network/Message.h"

#include <cstdint>
#include <memory>

namespace Network {

// A ring buffer of message references. It grows when full: to twice its capacity, 8 slots the
// first time, with the messages moved to the front in queue order.
class PackageQueue {
public:
    PackageQueue() = default;
    PackageQueue(const PackageQueue&) = delete;
    PackageQueue& operator=(const PackageQueue&) = delete;
    PackageQueue(PackageQueue&& other) noexcept;
    PackageQueue& operator=(PackageQueue&& other) noexcept;
    ~PackageQueue() = default;

    void pushBack(Core::RefPtr<Message> message);
    void pushFront(Core::RefPtr<Message> message);
    // The oldest message, or null when empty.
    Core::RefPtr<Message> popFront();
    void clear();

    std::int32_t count() const { return m_count; }
    std::int32_t capacity() const { return m_capacity; }
    bool isEmpty() const { return m_count == 0; }

private:
    void growIfFull();
    // Makes room for max(n, twice the capacity) slots.
    void grow(std::int32_t n);

    std::unique_ptr<Core::RefPtr<Message>[]> m_items;
    std::int32_t m_capacity = 0;
    std::int32_t m_head = 0;
    std::int32_t m_tail = 0;
    std::int32_t m_count = 0;
};

} // namespace Network
