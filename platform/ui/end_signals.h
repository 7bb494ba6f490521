#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP: a kill, Ctrl+C in its
// terminal, the end of its session) turned into a call on the window thread, so that the
// program can end as it would from its own window: what it was writing is finished first.

#include <functional>

namespace platform::ui {

// From now on each of the three signals runs `handler` on the window thread, from its message
// loop (modal loops included), once per signal that arrives. After the handler every modal loop
// that runs ends as Escape would end it (message boxes, the open-file dialog, modal dialogs, popup
// menus), and one that would start later takes its Escape answer at once: the program ends
// without waiting for an answer. An empty handler puts the default actions back (the signal ends
// the process) and lets modal loops wait again. Window thread, once the application exists.
void onEndSignals(std::function<void()> handler);

// The last resort for a window thread that does not answer (blocked in a call that does not
// return): once an end signal has come, a thread of its own waits kLastResortMs; if the program
// still runs then, it calls `finish` on that thread (which must be safe from any thread: it
// finishes what the program writes and nothing else) and ends the process with code 0, as the
// signal's handler would have ended it. Null: no last resort. Any thread.
constexpr int kLastResortMs = 1500;
void onUnansweredEndSignals(std::function<void()> finish);

}  // namespace platform::ui
