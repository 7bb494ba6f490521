#pragma once
// The program on a desktop session of its own: a private session bus, the program started on it
// with a command line, its sound heard on the sink's monitor, and gdbus as any other client of
// the bus would use it (calls, properties, and the change signals recorded from a point on).
// After a failure the fixtures, the recording and the signals are kept, and the trace printed.

#include "tests/e2e/listening_fixture.h"
#include "tests/e2e/session_bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e {

class BusSessionTest : public ::testing::Test {
public:
    static constexpr const char* kBusName = "org.mpris.MediaPlayer2.plyra";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
    static constexpr Millis kTool{10000};

protected:
    void TearDown() override;

    // Starts the program with `args` on the bus, listening from just before; where that was
    // on the monitor's timeline is in m_start.
    // `workingDir`: its current folder; empty: the test's own.
    void startProgram(const std::vector<std::string>& args, const std::string& workingDir = {});
    // What a client of the session on the same display sees: the program's X server and bus.
    Environment clientEnvironment() const;
    ToolResult gdbusCall(const std::string& method, const std::vector<std::string>& args = {});
    // The printed value of the player's property `name`; a failed Get fails the test.
    std::string property(const std::string& name);

    // Records the player's signals on the bus from now on (line-buffered, so a signal is in the
    // file as soon as it came). gdbus subscribes to the owner's signals as it prints whom the
    // name belongs to: a signal sent after that line, by a process started after it, comes after
    // its match rule on the bus. Fails the test when that line does not come.
    void watchSignals();
    // Waits until the recorded signals contain `text`.
    bool signalled(const std::string& text);
    std::string signals() const { return readFile(m_files.file("signals.txt")); }

    WorkDir m_files{"plyra-e2e-bus"};
    SessionBus m_bus;
    Listener m_listener;
    std::unique_ptr<ProgramSession> m_session;
    std::size_t m_start = 0;

private:
    ChildProcess m_signals;
};

}  // namespace e2e
