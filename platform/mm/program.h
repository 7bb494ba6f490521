#pragma once
// Starting another program, as the volume control command does: by argument vector, never
// through a shell, without waiting for it. The started program is not our child for long: it is
// started from a short-lived intermediate process that is reaped at once, so no zombie is left
// and no SIGCHLD handling is needed. Any thread; blocks only until the program has been
// executed (or failed to be).

#include <optional>
#include <string>
#include <vector>

namespace platform::mm {

// Where `name` would be run from: a name with a slash is taken as it is, otherwise the first
// executable file of that name in the folders of PATH. Empty when there is none.
std::optional<std::string> findProgram(const std::string& name);

// Starts argv[0] (found as findProgram finds it) with the arguments argv[1..]. True when the
// program was executed; false when it was not found or could not be executed.
bool startProgram(const std::vector<std::string>& argv);

// Starts the first of `candidates` that is found and executes; false, and nothing started, when
// none does.
bool startFirstFound(const std::vector<std::vector<std::string>>& candidates);

// The sound level programs the Advanced volume command tries, in order.
const std::vector<std::vector<std::string>>& volumeControlPrograms();

}  // namespace platform::mm
