#pragma once
// An object's effects that only log what they are asked: effects switched on or off by name, and
// effects played at a place.
#include "components/EffectComponent.h"

#include <map>
#include <string>
#include <vector>

namespace ObjectTest {

class FakeEffects : public Components::EffectInterface {
public:
    FakeEffects() : EffectInterface("FakeEffects") {}

    void onMessage(const Core::Message&) override {}
    void getSubscriptions(std::vector<std::uint32_t>&) override {}
    bool isEmitting(std::uint32_t) const override { return false; }
    void setEffectEmitting(const char* name, bool on) override { emitting[name] = on; }
    void playEffectAt(const char* name, bool on, const Parameters& parameters) override
    {
        played.push_back({name, on, parameters});
    }
    void setEmitting(std::uint32_t, bool) override {}
    void setActiveEmitters(const char* name, std::int32_t n) override { active[name] = n; }
    void setAllEmitting(bool on) override
    {
        if (!on) {
            active.clear();
        }
    }
    std::int32_t emitterCount(const char* name, bool) const override
    {
        const auto found = counts.find(name);
        return found != counts.end() ? found->second : 0;
    }
    void advance(std::uint32_t, float) override {}
    void listEffects(std::vector<const char*>&) const override {}
    bool isRegistered() const override { return false; }
    void setRegistered(bool) override {}

    struct Played {
        std::string name;
        bool on;
        Parameters parameters;
    };
    std::map<std::string, bool> emitting;
    std::vector<Played> played;
    std::map<std::string, std::int32_t> counts; // emitters per effect name
    std::map<std::string, std::int32_t> active; // emitters switched on per effect name
};

} // namespace ObjectTest
