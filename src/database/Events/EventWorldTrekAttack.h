/*
 * Holds a counted reference to the trek and one byte beside the base event data.
 */
#pragma once
#include "database/Events/Event.h"

#include <cstdint>

namespace Database {

class Trek;

// An attack on a land trek.
class EventWorldTrekAttack : public Record<EventWorldTrekAttack, Event> {
public:
    static constexpr const char* kTypeName = "EventWorldTrekAttack";
    static constexpr std::uint32_t kTypeVersion = 1;
    static constexpr std::uint32_t kKind = 22;

    EventWorldTrekAttack();
    ~EventWorldTrekAttack() override;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.base(self);
        v.field(self.trek);
        // The byte joined the record in version 1; for a version 0 record the visitor is handed 0
        // to use instead.
        v.since(version, 1, self.value, std::uint8_t{0});
    }

    Core::RefPtr<Trek> trek;
    std::uint8_t value = 0;
};

} // namespace Database
