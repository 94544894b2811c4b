#pragma once
#include "core/Report.h"

namespace Core {
class MT19937;
}

namespace Shared {

class DataMgr;
class SeaMap;
class Translation;

// What an action acts on besides the records it names: the applying side's sea map, its
// Translation, the rule tables and the side's random generator. The side that applies a queue
// (the server, a client, a test) owns the context and hands it to every execute; actions never
// reach a singleton or keep one of these.
class ActionContext {
public:
    ActionContext() = default;
    ActionContext(SeaMap* seaMap, Translation* translation, const DataMgr* rules = nullptr,
                  Core::MT19937* random = nullptr)
        : m_seaMap(seaMap), m_translation(translation), m_rules(rules), m_random(random)
    {
    }

    // The applying side's sea map; none on a side that indexes no map (a client without one).
    SeaMap* seaMap() const { return m_seaMap; }
    Translation* translation() const { return m_translation; }
    Core::MT19937* random() const { return m_random; }

    // The rule tables. An action that needs them on a side that has none is a fault of the
    // program: a fatal report, never a default table.
    const DataMgr& rules() const
    {
        if (m_rules == nullptr) {
            CORE_ERROR(kContextErrorCode, "Shared::ActionContext::rules", "no rule tables to apply the action with");
        }
        return *m_rules;
    }
    bool hasRules() const { return m_rules != nullptr; }

    void setSeaMap(SeaMap* seaMap) { m_seaMap = seaMap; }
    void setTranslation(Translation* translation) { m_translation = translation; }
    void setRules(const DataMgr* rules) { m_rules = rules; }
    void setRandom(Core::MT19937* random) { m_random = random; }

    static constexpr unsigned kContextErrorCode = 10004;

private:
    SeaMap* m_seaMap = nullptr;
    Translation* m_translation = nullptr;
    const DataMgr* m_rules = nullptr;
    Core::MT19937* m_random = nullptr;
};

} // namespace Shared
