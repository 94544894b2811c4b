/*
 * Takes a frame in two passes over the same section bodies. While reading, walkSyncFrame drives
 * Reading, which runs SyncChecker over each body and copies its bytes into m_bytes, with a Staged
 * entry marking the range. Later apply decodes that range again with SyncApplier and stores the
 * values. applyStaged covers the entries that are not held and execute the held ones, so a whole
 * frame needs both after read; neither removes entries, so a repeated call applies them again.
 */
#include "shared/Sync/SyncAction.h"

#include "database/World/World.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/Sync/SyncSections.h"

#include <span>
#include <sstream>

namespace Shared {

// A client's side of the frame: every body is checked and kept for applying; a positive id that
// the Translation does not map to a record of the section's kind ends the stream, since a body
// has no length of its own.
class SyncAction::Reading {
public:
    Reading(SyncAction& action, Translation& translation, ActionReader& in)
        : m_action(action), m_translation(translation), m_in(in), m_checker(translation, in)
    {
    }
    ~Reading()
    {
        if (m_blankWorld) {
            m_blankWorld->destroyContents();
        }
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    std::uint32_t mask() { return m_action.m_mask = m_in.u32(); }
    template <class Section>
    std::int32_t count()
    {
        // Every entry is at least its id.
        return m_checker.template count<std::int32_t>(0, 4);
    }
    template <class Section>
    typename Section::Record* entry(std::int32_t)
    {
        const std::int32_t id = m_in.s32();
        // An id of 0 or less gives null without refusing the stream; only a positive id can be
        // refused below.
        if (id <= 0 || m_in.failed()) {
            return nullptr;
        }
        // The cast also gives null for a record of another kind, so a wrong kind and an unknown id
        // are refused alike.
        auto* record = dynamic_cast<typename Section::Record*>(m_translation.find(static_cast<std::uint32_t>(id)));
        if (record == nullptr) {
            m_in.refuse(ActionStreamError::UnknownRecord);
        }
        return record;
    }
    template <class Section, std::size_t I>
    void body(typename Section::Record& record)
    {
        // Checking moves the reader across the body, so the two offsets give its extent: from 120
        // to 134 is 14 bytes.
        const std::uint64_t begin = m_in.offset();
        Section::body(record, m_checker);
        if (m_in.failed()) {
            return;
        }
        const std::span<const std::uint8_t> bytes = m_in.stream().subspan(begin, m_in.offset() - begin);
        Staged staged;
        if constexpr (Section::kListed) {
            // A world part keeps a null record and held false, which leaves it to applyStaged.
            staged.record = &record;
            staged.held = m_in.createdInStream(record);
        }
        staged.section = static_cast<std::uint8_t>(I);
        // Offsets rather than pointers, because m_bytes may move as later bodies are appended.
        staged.begin = static_cast<std::uint32_t>(m_action.m_bytes.size());
        m_action.m_bytes.insert(m_action.m_bytes.end(), bytes.begin(), bytes.end());
        staged.end = static_cast<std::uint32_t>(m_action.m_bytes.size());
        m_action.m_staged.push_back(std::move(staged));
    }
    // The world parts are checked against the client's world, or a blank one without it.
    Database::World* world()
    {
        if (Database::World* world = m_action.readingWorld()) {
            return world;
        }
        if (!m_blankWorld) {
            m_blankWorld = Core::makeRef<Database::World>();
        }
        return m_blankWorld.get();
    }
    static void noWorld() {}
    void end()
    {
        // A read that already failed keeps its own error instead of becoming Malformed.
        if (m_in.u32() != kEndMarker && !m_in.failed()) {
            m_in.refuse(ActionStreamError::Malformed);
        }
    }
    bool failed() const { return m_in.failed(); }

private:
    SyncAction& m_action;
    Translation& m_translation;
    ActionReader& m_in;
    SyncChecker m_checker;
    Core::RefPtr<Database::World> m_blankWorld;
};

void SyncAction::read(Translation& translation, ActionReader& in)
{
    m_bytes.clear();
    m_staged.clear();
    {
        Reading frame(*this, translation, in);
        walkSyncFrame(frame);
    }
    // A frame that breaks in its last section also drops the entries staged before it; m_mask
    // keeps what was read.
    if (in.failed()) {
        m_staged.clear();
        m_bytes.clear();
    }
}

void SyncAction::applyStaged(const Translation& translation, Database::World* world)
{
    for (const Staged& staged : m_staged) {
        if (!staged.held) {
            apply(staged, translation, world);
        }
    }
}

void SyncAction::execute(ActionContext& context)
{
    const Translation* translation = context.translation();
    if (translation == nullptr) {
        return;
    }
    for (const Staged& staged : m_staged) {
        if (staged.held) {
            // No world is needed: only entries with a record are ever held.
            apply(staged, *translation, nullptr);
        }
    }
}

void SyncAction::apply(const Staged& staged, const Translation& translation, Database::World* world)
{
    const std::span<const std::uint8_t> body =
        std::span<const std::uint8_t>(m_bytes).subspan(staged.begin, staged.end - staged.begin);
    Database::Data* record = staged.record ? staged.record.get() : world;
    // A world part on a side without a world is skipped here.
    if (record == nullptr) {
        return;
    }
    std::uint32_t received = 0;
    if (body.size() >= sizeof received) {
        // Lowest byte first: 05 01 00 00 gives 0x105. A body under four bytes leaves 0.
        received = static_cast<std::uint32_t>(body[0]) | static_cast<std::uint32_t>(body[1]) << 8 |
                   static_cast<std::uint32_t>(body[2]) << 16 | static_cast<std::uint32_t>(body[3]) << 24;
    }
    // The callback refers to locals of this call, so an override must use it before returning and
    // not keep it.
    applyEntry(staged.section, *record, received, body, [&] {
        ActionReader in(body, Serialization::ReadMode::Checked);
        SyncApplier applier(translation, in);
        withSyncSection(staged.section, [&]<class Section>() {
            if constexpr (Section::kListed) {
                Section::body(static_cast<typename Section::Record&>(*record), applier);
            } else {
                Section::body(static_cast<Database::World&>(*record), applier);
            }
        });
    });
}

void SyncAction::applyEntry(std::size_t, Database::Data&, std::uint32_t, std::span<const std::uint8_t>,
                            const std::function<void()>& store)
{
    store();
}

void SyncAction::collectReferences(std::vector<Database::Data*>& records) const
{
    // A record staged in several sections is added once for each.
    for (const Staged& staged : m_staged) {
        if (staged.record) {
            records.push_back(staged.record.get());
        }
    }
}

std::string SyncAction::describe() const
{
    std::ostringstream text;
    text << "mask " << std::hex << m_mask << std::dec << ", " << m_staged.size() << " entries";
    return text.str();
}

} // namespace Shared
