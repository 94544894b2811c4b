#pragma once
// The change synchronisation as a client reads it: the section mask, the sections in their
// travelling order (SyncSections.h), the end marker. Reading checks the whole action before
// anything of it applies: a negative count or one beyond the bytes left, a positive id the
// Translation does not map to a record of the section's kind, an index beyond its list or a
// missing end marker refuses the stream. What was read is kept and applied by applyStaged; the
// server's class writes the same form. What arrived for a record that an earlier action of the
// same stream created is held until this action executes: that creation executes in between and
// would put back the values the record was created with over the server's later ones.
#include "core/RefPtr.h"
#include "database/Data.h"
#include "shared/DbAction/ActionBase.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Database {
class World;
}

namespace Shared {

class SyncAction : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::Sync;
    static constexpr std::uint32_t kEndMarker = 0xBADEAFFE;

    void read(Translation& translation, ActionReader& in) override;
    // Applies the entries held for records created earlier in the stream, with the context's
    // Translation (nothing without one).
    void execute(ActionContext& context) override;
    void collectReferences(std::vector<Database::Data*>& records) const override;
    std::string describe() const override;

    // Stores what was read in the records it names (the world parts in the world given, none
    // when the side has no world), the held entries aside; each record's change word gains the
    // bits it received.
    void applyStaged(const Translation& translation, Database::World* world);

    std::uint32_t mask() const { return m_mask; }
    // How many section entries were read (records and world parts).
    std::size_t stagedCount() const { return m_staged.size(); }

protected:
    SyncAction() : Sv2ClAction(kType) {}
    ~SyncAction() override = default;

    // The world the world parts are checked against while reading; none: a blank one.
    virtual Database::World* readingWorld() const { return nullptr; }

    // Applies one entry: `store` puts its values in the record (the world for a world part) and
    // marks the bits it received there; `received` is the entry's change word, the first word of
    // its body. A side that reacts to the changes wraps it: what it saw before, then store,
    // then its reaction. `section` is the index in the travelling order (SyncSections.h);
    // `body` is the entry's body as it arrived (checked), for a reaction that needs what a list
    // carried or a word after the change word.
    virtual void applyEntry(std::size_t section, Database::Data& record, std::uint32_t received,
                            std::span<const std::uint8_t> body, const std::function<void()>& store);

private:
    class Reading;

    struct Staged {
        Core::RefPtr<Database::Data> record; // none for a world part
        std::uint8_t section = 0;            // index in the travelling order
        bool held = false;                   // the record was created earlier in the stream
        std::uint32_t begin = 0;             // the body in m_bytes
        std::uint32_t end = 0;
    };

    void apply(const Staged& staged, const Translation& translation, Database::World* world);

    std::uint32_t m_mask = 0;
    std::vector<std::uint8_t> m_bytes;
    std::vector<Staged> m_staged;
};

} // namespace Shared
