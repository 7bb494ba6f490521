// Linked into every program of the AddressSanitizer build that the tests run (plyra_leak_check):
// what the shared libraries allocate while they load, before main, is not counted as a leak.
// GLib, for one, keeps its quarks in a block it replaces with a larger one once it is full and
// never frees the first (readers may still hold it), and the allocation's stack shows only
// GLib's own frames, which no suppression can tell from a leak of ours beneath GLib.
// The libraries a program opens later (plugins) are checked as usual.
#include <sanitizer/lsan_interface.h>

namespace {

// An executable's preinit functions run before any shared library's constructor (the sanitizer's
// own set-up is the first of them); the counter it raises is the main thread's.
void stopCountingWhileTheLibrariesLoad(int, char**, char**)
{
    __lsan_disable();
}

// Runs after every shared library's constructor, before this program's own.
__attribute__((constructor(101))) void countFromNowOn()
{
    __lsan_enable();
}

using PreinitFunction = void (*)(int, char**, char**);

}  // namespace

[[gnu::section(".preinit_array"), gnu::used]] static const PreinitFunction plyraLsanPreinit =
    stopCountingWhileTheLibrariesLoad;
