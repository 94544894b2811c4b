#pragma once
#include "shared/DbAction/ActionBase.h"
#include "shared/DbAction/ActionFields.h"

#include <sstream>
#include <string>
#include <vector>

namespace Shared {

// An action whose members are stated once in its field list (ActionFields.h): write, read, the
// reference collection and the readable form all walk Self::fields. Base is the action base the
// class derives from (Sv2ClAction or Cl2SvAction).
template <class Self, class Base = Sv2ClAction>
class FieldAction : public Base {
public:
    void write(Translation& translation, ActionWriter& out) const override
    {
        ActionFieldWriter walker(translation, out);
        Self::fields(static_cast<const Self&>(*this), walker);
    }
    void read(Translation& translation, ActionReader& in) override
    {
        ActionFieldReader walker(translation, in);
        Self::fields(static_cast<Self&>(*this), walker);
    }
    void collectReferences(std::vector<Database::Data*>& records) const override
    {
        ActionReferenceCollector walker(records);
        Self::fields(static_cast<const Self&>(*this), walker);
    }
    // Actions that create records or must be in force before the ones queued after them state
    // kExecuteAtOnce = true (the action table reads it too). Final: the server's, the client's
    // and the tests' forms of the class apply it at the same moment.
    bool executeAtOnce() const final { return executesAtOnceOf<Self>(); }
    std::string describe() const override
    {
        std::ostringstream text;
        ActionFieldDump walker(text);
        Self::fields(static_cast<const Self&>(*this), walker);
        return text.str();
    }

protected:
    FieldAction() : Base(Self::kType) {}
    ~FieldAction() override = default;
};

} // namespace Shared
