/*
 * Keeps messages in a ring of slots that is filled at both ends and emptied from the front. m_head
 * is the first message's slot, m_tail the one after the last. m_head wraps at once on reaching
 * m_capacity, m_tail only at the next pushBack, and m_count tells a full ring from an empty one.
 */
#include "network/PackageQueue.h"

#include <utility>

namespace Network {

// The source is left empty and without slots; its next push starts again with 8.
PackageQueue::PackageQueue(PackageQueue&& other) noexcept
    : m_items(std::move(other.m_items)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_head(std::exchange(other.m_head, 0)),
      m_tail(std::exchange(other.m_tail, 0)),
      m_count(std::exchange(other.m_count, 0))
{
}

PackageQueue& PackageQueue::operator=(PackageQueue&& other) noexcept
{
    if (this != &other) {
        m_items = std::move(other.m_items);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_head = std::exchange(other.m_head, 0);
        m_tail = std::exchange(other.m_tail, 0);
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

void PackageQueue::growIfFull()
{
    if (m_count == m_capacity) {
        grow(m_capacity > 0 ? 2 * m_capacity : 8);
    }
}

void PackageQueue::grow(std::int32_t n)
{
    const std::int32_t slots = n > 2 * m_capacity ? n : 2 * m_capacity;
    auto items = std::make_unique<Core::RefPtr<Message>[]>(static_cast<std::size_t>(slots));
    std::int32_t next = 0;
    // A full ring with head and tail both at 3 of 8 takes the second branch: slots 3 to 7 move
    // first, then 0 to 2, so the order is kept from slot 0.
    if (m_head < m_tail) {
        for (std::int32_t i = m_head; i < m_tail; ++i) {
            items[next++] = std::move(m_items[i]);
        }
    } else {
        for (std::int32_t i = m_head; i < m_capacity; ++i) {
            items[next++] = std::move(m_items[i]);
        }
        for (std::int32_t i = 0; i < m_tail; ++i) {
            items[next++] = std::move(m_items[i]);
        }
    }
    m_items = std::move(items);
    m_capacity = slots;
    m_head = 0;
    m_tail = m_count;
}

void PackageQueue::pushBack(Core::RefPtr<Message> message)
{
    growIfFull();
    if (m_tail == m_capacity) {
        m_tail = 0;
    }
    m_items[m_tail] = std::move(message);
    ++m_tail;
    ++m_count;
}

void PackageQueue::pushFront(Core::RefPtr<Message> message)
{
    growIfFull();
    if (m_head == 0) {
        m_head = m_capacity;
    }
    --m_head;
    m_items[m_head] = std::move(message);
    ++m_count;
}

Core::RefPtr<Message> PackageQueue::popFront()
{
    if (m_count == 0) {
        return {};
    }
    Core::RefPtr<Message> message = std::move(m_items[m_head]);
    ++m_head;
    if (m_head == m_capacity) {
        m_head = 0;
    }
    --m_count;
    return message;
}

void PackageQueue::clear()
{
    // The loop ends at the first empty pointer, so a queued message must not be null.
    while (popFront()) {
    }
    m_head = 0;
    m_tail = 0;
}

} // namespace Network
