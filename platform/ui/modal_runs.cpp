#include "platform/ui/detail/modal_runs.h"

#include "platform/trace/trace.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::ui::detail {
namespace {

// Window thread only, like the loops themselves: no lock.
std::vector<ModalRun*> g_runs;  // outermost first
bool g_ended = false;

}  // namespace

ModalRun::ModalRun(std::function<void()> cancel) : m_cancel(std::move(cancel))
{
    g_runs.push_back(this);
}

ModalRun::~ModalRun()
{
    g_runs.erase(std::remove(g_runs.begin(), g_runs.end(), this), g_runs.end());
}

void endModalRuns()
{
    g_ended = true;
    if (!g_runs.empty()) trace("ending %zu modal loops: the program is ending", g_runs.size());
    // Every run is below this call on the stack: none returns, so none leaves the list, before
    // this call has returned. A loop that a cancel would start sees the mark and does not start.
    const std::vector<ModalRun*> runs = g_runs;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        if ((*it)->m_cancel) (*it)->m_cancel();
}

bool modalRunsEnded()
{
    return g_ended;
}

void resumeModalRuns()
{
    g_ended = false;
}

}  // namespace platform::ui::detail
