// A take as the real program makes it from the test bed's 440 Hz input, and what is left of it
// when the program is killed or asked to end during it; Rec where no take can be made.
//
// With no file opened the take is "rec.pcm" in the program's current folder: the test's own.

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/take_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/fifo_and_device.h"

#include "shell/resource.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>

namespace e2e {
namespace {

constexpr const char* kAppTitle = "Plyra";  // caption of the framework's standard boxes

// What sox makes of a file as RIFF WAVE: its length and its rough frequency.
struct SoxView {
    double seconds = 0;
    double hz = 0;
    std::string report;
};

SoxView soxView(const std::string& path)
{
    const ToolResult r = runTool({"sox", "-t", "wav", path, "-n", "stat"}, Environment::current(), Millis{20000});
    SoxView view;
    view.report = r.err;
    std::smatch m;
    if (std::regex_search(r.err, m, std::regex(R"(Length \(seconds\):\s+([0-9.]+))"))) view.seconds = std::stod(m[1]);
    if (std::regex_search(r.err, m, std::regex(R"(Rough\s+frequency:\s+([0-9]+))"))) view.hz = std::stod(m[1]);
    return view;
}

class RecordingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_session && HasFailure()) {
            m_files.keep();
            std::cerr << "files kept in " << m_files.path() << " and " << m_session->keepFiles()
                      << "\n--- the program's trace:\n"
                      << m_session->trace() << "---\n";
        }
        m_session.reset();
    }

    // Starts the program in this test's folder.
    void start(std::vector<std::pair<std::string, std::string>> env = {})
    {
        SessionOptions options;
        options.program = programPath();
        options.env = std::move(env);
        options.workingDir = m_files.path();
        m_session = std::make_unique<ProgramSession>(options);
    }

    ProgramSession& session() { return *m_session; }
    std::string take() const { return m_files.file("rec.pcm"); }

    // Rec, then waits until the file on disk holds `seconds` of sound.
    void recordFor(double seconds)
    {
        session().clickControl(IDC_REC);
        const auto wanted = kHeaderBytes + static_cast<std::uintmax_t>(seconds * kBytesPerSecond);
        ASSERT_TRUE(testsupport::eventually([&] { return sizeOf(take()) >= wanted; }, Millis{10000}, Millis{20}))
            << "the take has " << sizeOf(take()) << " bytes";
    }

    // The take as Stop finishes it: true sizes, whole device buffers of 2000 bytes, at least
    // `seconds` of the input's tone.
    void expectFinishedTake(double seconds)
    {
        std::ifstream in(take(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), kHeaderBytes);
        EXPECT_EQ(le32At(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(le32At(bytes, 42), bytes.size() - kHeaderBytes);
        EXPECT_EQ((bytes.size() - kHeaderBytes) % 2000, 0u);
        const SoxView sox = soxView(take());
        EXPECT_GE(sox.seconds, seconds) << sox.report;
        EXPECT_NEAR(sox.hz, kInputHz, 20) << sox.report;
    }

    WorkDir m_files{"plyra-e2e-rec"};
    std::unique_ptr<ProgramSession> m_session;
};

TEST_F(RecordingTest, AKilledProgramLeavesATakeOfWhatWasRecorded)
{
    start();
    recordFor(2.5);
    ASSERT_EQ(::kill(session().programPid(), SIGKILL), 0);
    const ExitStatus status = session().waitForExit();
    EXPECT_EQ(status.signal, SIGKILL) << status.describe();

    const SoxView sox = soxView(take());
    EXPECT_GE(sox.seconds, 2.0) << sox.report;
    EXPECT_NEAR(sox.hz, kInputHz, 20) << sox.report;
}

TEST_F(RecordingTest, EndSignalsFinishTheTakeThenTheProgram)
{
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signo));
        start();
        recordFor(0.5);
        ASSERT_EQ(::kill(session().programPid(), signo), 0);
        const ExitStatus status = session().waitForExit();
        EXPECT_TRUE(status.isSuccess()) << status.describe();
        EXPECT_TRUE(session().tracedBoxes().empty()) << session().trace();
        expectFinishedTake(0.5);
        if (HasFailure()) return;
        m_session.reset();
    }
}

// Escape and Enter (from a field: on the Rec button it would press it) end the program during a
// take as the end signals do: the take is finished on disk.
TEST_F(RecordingTest, EscapeAndEnterFinishTheTakeThenTheProgram)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Enter");
        start();
        recordFor(0.5);
        if (escape) {
            session().key("Escape");
        } else {
            session().clickControl(IDC_BITS);
            session().key("Return");
        }
        const ExitStatus status = session().waitForExit();
        EXPECT_TRUE(status.isSuccess()) << status.describe();
        EXPECT_TRUE(session().tracedBoxes().empty()) << session().trace();
        expectFinishedTake(0.5);
        if (HasFailure()) return;
        m_session.reset();
    }
}

// A box, the open-file dialog or the About box (a menu's modal dialog) is open when the end
// signal comes: the take is finished all the same, the box or dialog goes without an answer and
// the program ends (without the end of the modal loop it would wait for that answer forever).
TEST_F(RecordingTest, AnEndSignalEndsAnOpenBoxOrDialogAndTheProgram)
{
    struct Case {
        const char* name;
        std::function<void(ProgramSession&)> open;  // opens it and waits until it is there
        std::vector<TracedBox> boxes;
    };
    const Case cases[] = {
        {"the close request's box",
         [](ProgramSession& s) {
             s.sendWindowClose();
             s.waitForMessageBox("Security");
         },
         {{"Security", " WHY ? "}}},
        {"the open-file dialog",
         [](ProgramSession& s) {
             s.clickControl(IDC_OPEN);
             s.waitForTraced("open-file dialog");
             s.waitForOtherWindowFocused();
         },
         {}},
        {"the About box",
         [](ProgramSession& s) {
             s.rightClickWindowPoint(s.layout().backgroundPoints().front());
             s.waitForTraced("popup menu 129");
             s.key("Up");  // from no item to the last one, "About"
             s.key("Right");
             s.key("Return");
             s.waitForTraced("modal dialog 139");
             s.waitForOtherWindowFocused();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        recordFor(0.5);
        c.open(session());
        ASSERT_EQ(::kill(session().programPid(), SIGTERM), 0);
        const ExitStatus status = session().waitForExit();
        EXPECT_TRUE(status.isSuccess()) << status.describe();
        EXPECT_EQ(session().tracedBoxes(), c.boxes) << session().trace();
        expectFinishedTake(0.5);
        if (HasFailure()) return;
        m_session.reset();
    }
}

// A FIFO chosen in the dialog while a take runs is refused at once: the window does not wait
// for a writer on it, and an end signal still finishes the take and ends the program within 2 s.
// (A FIFO named on the command line or handed over takes the same path: the window's tests.)
TEST_F(RecordingTest, AFifoIsRefusedAndTheEndSignalsStillWork)
{
    const std::string fifo = m_files.file("pipe.wav");
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    start();
    recordFor(0.5);
    session().clickControl(IDC_OPEN);
    session().chooseInFileDialog(fifo);
    const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(box.text, "'" + fifo + "' is not a file that can be played.");
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(session().programPid(), SIGTERM), 0);
    const ExitStatus status = session().waitForExit();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    EXPECT_TRUE(status.isSuccess()) << status.describe();
    expectFinishedTake(0.5);
    EXPECT_TRUE(testsupport::isFifo(fifo));
}

TEST_F(RecordingTest, RecWhereTheTakeCannotBeMadeSaysSoAndLeavesWhatIsThere)
{
    std::filesystem::create_directory(take());  // a folder in the file's place, even for root
    start();
    // Twice: after the box the button is at "Rec" again, so the second click tries again. The
    // second click is a little off the first one: xdotool's synchronous move to where the pointer
    // already is waits for a motion that never comes.
    const platform::ui::Point centre = session().layout().windowCentreOf(IDC_REC);
    for (const platform::ui::Point at : {centre, platform::ui::Point{centre.x + 2, centre.y + 1}}) {
        session().clickWindowPoint(at);
        const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
        EXPECT_EQ(box.text, "Unable to open file 'rec.pcm': Is a directory");
        session().dismiss(box);
    }
    EXPECT_TRUE(std::filesystem::is_directory(take()));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(RecordingTest, RecWithNoInputDeviceSaysSo)
{
    // An ALSA configuration that names no device: "default" is unknown, as on a machine with
    // no card and no sound server.
    const std::string noDevices = m_files.file("empty-alsa.conf");
    std::ofstream(noDevices).put('\n');
    start({{"ALSA_CONFIG_PATH", noDevices}});
    session().clickControl(IDC_REC);
    const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(box.text,
              "No sound input device: cannot open ALSA device \"default\" for capture: No such file or directory");
    session().dismiss(box);
    EXPECT_FALSE(std::filesystem::exists(take()));
    EXPECT_TRUE(session().isRunning());
}

}  // namespace
}  // namespace e2e
