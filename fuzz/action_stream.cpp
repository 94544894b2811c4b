// Action streams come from peers: the host's actions to a joined client. Reading one must never
// end the process or leak; a refused stream queues nothing and leaves the reader's Translation
// exactly as it was; a taken one executes. Here the rule tables are empty: the actions that read
// them find them, as on a side that has loaded its own (action_stream_rules has the real ones).
#include "ActionStreamRun.h"

namespace {

const Shared::DataMgr* g_rules = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    registerActionStreamTypes();
    g_rules = new Shared::DataMgr(); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return runActionStream(g_rules, data, size);
}
