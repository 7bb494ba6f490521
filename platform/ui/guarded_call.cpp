#include "platform/ui/detail/guarded_call.h"

#include "platform/trace/trace.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/prompt.h"

#include <exception>
#include <new>

namespace platform::ui::detail {

void showCurrentError() noexcept
{
    try {
        try {
            throw;
        } catch (const DataExchangeFailure&) {
            // Already reported by its prompt.
        } catch (const std::bad_alloc&) {
            appMessageBox("Out of memory.", MB_OK | MB_ICONEXCLAMATION);
        } catch (const std::exception& e) {
            appMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        } catch (...) {
            appMessageBox("An unexpected error occurred.", MB_OK | MB_ICONEXCLAMATION);
        }
    } catch (...) {
        // The box itself failed (no memory left for it): the trace is all that is left.
        traceWarning("an error could not be shown");
    }
}

}  // namespace platform::ui::detail
