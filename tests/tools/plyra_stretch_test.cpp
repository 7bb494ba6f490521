// plyra-stretch as the user runs it: --help, each bad input's one line and non-zero exit, an
// output that is the same code's output, and its progress on a terminal.

#include "wave/StretchFile.h"

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/fifo_and_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::Environment;
using testsupport::ExitStatus;
using testsupport::SpawnOptions;
using testsupport::ToolResult;

class PlyraStretch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/plyra-stretch.XXXXXX";
        // A fatal failure here makes the framework skip the test body, so no test runs without its
        // folder.
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        std::vector<char> bytes(64000);
        // A fixed pattern, so runs are repeatable: byte 300 is (2100 + 1) & 0xFF = 53. The i / 300
        // term shifts the pattern slowly, so it does not simply repeat every 256 bytes.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 300) & 0xFF);
        std::ofstream(dir / "in.pcm", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolResult run(std::vector<std::string> args)
    {
        args.insert(args.begin(), PLYRA_STRETCH);
        return testsupport::runTool(args, Environment::current(), std::chrono::seconds(20));
    }
    // The same as a user who is not root (root may write any file): as "nobody" when the tests
    // run as root, else as the tests' own user.
    ToolResult runAsUser(std::vector<std::string> args)
    {
        args.insert(args.begin(), PLYRA_STRETCH);
        if (::geteuid() == 0)
            args.insert(args.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        return testsupport::runTool(args, Environment::current(), std::chrono::seconds(20));
    }
    // The user runAsUser runs as, when the tests run as root.
    static constexpr uid_t user() { return 65534; }
    static constexpr gid_t group() { return 65534; }
    // What is in the folder besides `keep`: a temporary file left behind shows here.
    std::vector<std::string> leftBesides(std::initializer_list<const char*> keep) const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (std::find(keep.begin(), keep.end(), name) == keep.end()) left.push_back(name);
        }
        return left;
    }
    std::string in() const { return (dir / "in.pcm").string(); }
    std::string out() const { return (dir / "out.pcm").string(); }

    fs::path dir;
};

TEST_F(PlyraStretch, HelpDescribesItAndExitsZero)
{
    const ToolResult r = run({"--help"});
    EXPECT_EQ(r.status.code, 0);
    EXPECT_NE(r.out.find(
                  "Usage: plyra-stretch [--form classic|splice] [--channels N] [--rate HZ] IN OUT FACTOR START LENGTH"),
              std::string::npos);
    EXPECT_NE(r.out.find("--classic"), std::string::npos);
}

TEST_F(PlyraStretch, EachBadInputSaysWhyOnOneLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const std::string missing = (dir / "missing.pcm").string();
    const std::string noFolder = (dir / "no" / "out.pcm").string();
    const std::string fifo = (dir / "pipe.pcm").string();
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    const std::string rf64 = (dir / "big.wav").string();
    {
        std::ofstream f(rf64, std::ios::binary);
        f.write("RF64\xff\xff\xff\xffWAVEds64", 16);
        f << std::string(4000, '\x11');
    }
    const Case cases[] = {
        {"IN a folder", {dir.string(), out(), "1.33", "0", "2"}, "is a folder, not a file"},
        {"IN a folder, the classic form", {"--classic", dir.string(), out(), "1.33", "0", "2"}, "is a folder"},
        {"IN a FIFO", {fifo, out(), "1.33", "0", "2"}, "is not a file that can be played"},
        {"IN a WAVE header it cannot read", {rf64, out(), "1.33", "0", "2"}, "header cannot be read (a 64-bit"},
        {"unreadable IN", {missing, out(), "1.33", "0", "2"}, "missing.pcm"},
        {"uncreatable OUT", {in(), noFolder, "1.33", "0", "2"}, "out.pcm"},
        {"factor too large", {in(), out(), "9", "0", "2"}, "FACTOR"},
        {"factor 0", {in(), out(), "0", "0", "2"}, "FACTOR"},
        {"factor beyond single precision", {in(), out(), "1e300", "0", "2"}, "FACTOR"},
        {"start that rounds up to the length", {in(), out(), "1.33", "2086289623", "2086289659"}, "START"},
        {"factor not a number", {in(), out(), "fast", "0", "2"}, "FACTOR"},
        {"length 0", {in(), out(), "1.33", "0", "0"}, "LENGTH"},
        {"start past the length", {in(), out(), "0.8", "3", "2"}, "START"},
        {"negative start", {in(), out(), "0.8", "-1", "2"}, "START"},
        {"no channels", {"--channels", "0", in(), out(), "1.33", "0", "2"}, "--channels"},
        {"OUT is IN", {in(), in(), "1.33", "0", "2"}, "IN itself"},
        {"too few operands", {in(), out(), "1.33"}, "IN OUT FACTOR START LENGTH"},
        {"unknown option", {"--fast", in(), out(), "1.33", "0", "2"}, "--fast"},
        {"a form that is gone", {"--form", "overlap", in(), out(), "1.33", "0", "2"}, "classic or splice"},
        {"two forms", {"--classic", "--form", "splice", in(), out(), "1.33", "0", "2"}, "two forms"},
        {"two forms the other way", {"--form", "splice", "--classic", in(), out(), "1.33", "0", "2"}, "two forms"},
        {"channels in the classic form", {"--classic", "--channels", "2", in(), out(), "1.33", "0", "2"}, "classic"},
        {"a rate in the classic form",
         {"--rate", "8000", "--form", "classic", in(), out(), "1.33", "0", "2"},
         "--rate"},
        {"no rate", {"--rate", "0", in(), out(), "1.33", "0", "2"}, "--rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = run(c.args);
        EXPECT_NE(r.status.code, 0);
        EXPECT_EQ(r.err.rfind("plyra-stretch: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(out()));
    }
}

TEST_F(PlyraStretch, WritesWhatTheWindowsCodeWrites)
{
    struct Case {
        std::vector<std::string> flags;
        StretchForm form;
        int channels, rateHz;
    };
    const Case cases[] = {
        {{"--channels", "2"}, StretchForm::Splice, 2, 44100},
        {{"--form", "splice", "--channels", "2", "--rate", "22050"}, StretchForm::Splice, 2, 22050},
        {{"--classic"}, StretchForm::Classic, 1, 44100},
        {{"--form", "classic"}, StretchForm::Classic, 1, 44100},
        {{"--classic", "--form", "classic"}, StretchForm::Classic, 1, 44100},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        for (const std::string& a : {in(), out(), std::string("1.33"), std::string("0.5"), std::string("2")})
            args.push_back(a);
        SCOPED_TRACE(args.front() + " " + args[1]);
        const ToolResult r = run(args);
        ASSERT_EQ(r.status.code, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress when standard error is not a terminal";

        StretchFileJob job;
        job.input = in();
        job.output = (dir / "same.pcm").string();
        job.factor = 1.33f;
        job.stretchStart = 0.5f;
        job.lengthSec = 2;
        job.options.form = c.form;
        job.options.channels = c.channels;
        job.options.rateHz = c.rateHz;
        ASSERT_TRUE(StretchFile(job).Ok());
        std::ifstream a(out(), std::ios::binary), b(job.output, std::ios::binary);
        const std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
        EXPECT_FALSE(x.empty());
        EXPECT_TRUE(x == y);
        fs::remove(out());
    }
}

// What a run may remove is its own temporary file beside OUT, and nothing else: a device node or
// a FIFO named as OUT is written into and stays, an existing file stays as it was when the run
// fails, and no temporary file is left. The failing run reads a sparse input longer than the
// re-timing takes (9 GB, no disk used), so it fails once OUT is open.
TEST_F(PlyraStretch, OnlyWhatTheRunMadeIsEverRemoved)
{
    const std::string huge = (dir / "huge.pcm").string();
    std::ofstream(huge, std::ios::binary).put('\0');
    ASSERT_EQ(::truncate(huge.c_str(), 9LL << 30), 0);
    enum class Out { node, fifo, file, none };
    struct Case {
        const char* name;
        Out kind;
        bool fails;
    };
    const Case cases[] = {
        {"a device node, a failing run", Out::node, true},
        {"a FIFO, a failing run", Out::fifo, true},
        {"a FIFO, a run that succeeds", Out::fifo, false},
        {"an existing file, a failing run", Out::file, true},
        {"an existing file, a run that succeeds", Out::file, false},
        {"a new name, a failing run", Out::none, true},
    };
    const std::string target = (dir / "out.node").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(target);
        if (c.kind == Out::node && !testsupport::makeCharDevice(target)) {
            std::printf("skipped %s: no device node can be made here\n", c.name);
            continue;
        }
        if (c.kind == Out::fifo) {
            ASSERT_TRUE(testsupport::makeFifo(target));
        }
        if (c.kind == Out::file) std::ofstream(target, std::ios::binary) << "what was there";
        // A FIFO's reader, which takes whatever the run writes.
        std::string read;
        std::thread reader;
        if (c.kind == Out::fifo) {
            reader = std::thread([&] {
                std::ifstream in(target, std::ios::binary);
                read.assign(std::istreambuf_iterator<char>(in), {});
            });
        }
        const ToolResult r = run({c.fails ? huge : in(), target, "1.33", "0", "2"});
        if (reader.joinable()) {
            // A run that never opened the FIFO leaves the reader waiting: its other end ends that.
            const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            reader.join();
        }
        EXPECT_EQ(r.status.code, c.fails ? 1 : 0) << r.err;
        if (c.fails) {
            EXPECT_NE(r.err.find("too long"), std::string::npos) << r.err;
        }
        switch (c.kind) {
        case Out::node: EXPECT_TRUE(testsupport::isCharDevice(target)); break;
        case Out::fifo:
            EXPECT_TRUE(testsupport::isFifo(target));
            EXPECT_EQ(read.empty(), c.fails) << read.size() << " bytes";
            break;
        case Out::file: {
            std::ifstream back(target, std::ios::binary);
            const std::string now((std::istreambuf_iterator<char>(back)), {});
            if (c.fails)
                EXPECT_EQ(now, "what was there");
            else
                EXPECT_GT(now.size(), 1000u);
            break;
        }
        case Out::none: EXPECT_FALSE(fs::exists(target)); break;
        }
        // Nothing but the inputs and OUT is left in the folder: no temporary file.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "in.pcm" || name == "huge.pcm" || name == "out.node") << name;
        }
    }
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// OUT is written as its owner expects: a file the user may not write is refused with the
// system's reason (as sox says it) and left alone, as is a new name in a folder the user may not
// write; a replaced file keeps its owner, group and mode; where only the file may be written, it
// is written in place; and nothing of the run is left beside it.
TEST_F(PlyraStretch, OutIsWrittenAsItsOwnerExpects)
{
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);  // the user's own folder
    const fs::path locked = dir / "locked";    // a folder the user may not write
    fs::create_directory(locked);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string expected = [&] {
        const ToolResult r = run({in(), (dir / "expected.pcm").string(), "1.33", "0", "2"});
        return r.status.isSuccess() ? contentOf((dir / "expected.pcm").string()) : std::string();
    }();
    ASSERT_GT(expected.size(), 1000u);

    enum class Then { refused, replaced, in_place };
    struct Case {
        const char* name;
        fs::path out;
        bool exists;
        mode_t mode;
        bool usersFile;  // the user's (else root's, when the tests run as root)
        Then then;
    };
    const Case cases[] = {
        {"a read-only file in the user's folder", dir / "ro.pcm", true, 0444, true, Then::refused},
        {"a new name in a folder the user may not write", locked / "new.pcm", false, 0, true, Then::refused},
        {"a file of the user's, mode 0640", dir / "own.pcm", true, 0640, true, Then::replaced},
        {"a writable file in a folder the user may not write", locked / "open.pcm", true, 0666, false, Then::in_place},
        {"another user's writable file in the user's folder", dir / "theirs.pcm", true, 0666, false, Then::in_place},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.usersFile && ::geteuid() != 0) {
            std::printf("skipped %s: only root can make another user's file\n", c.name);
            continue;
        }
        const std::string out = c.out.string();
        const std::string before = "what was there, longer than nothing";
        struct stat was {};
        if (c.exists) {
            ::chmod(locked.c_str(), 0755);
            std::ofstream(out, std::ios::binary) << before;
            ::chmod(locked.c_str(), 0555);
            ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
            if (c.usersFile && ::geteuid() == 0) {
                ASSERT_EQ(::chown(out.c_str(), user(), group()), 0);
            }
            ASSERT_EQ(::stat(out.c_str(), &was), 0);
        }
        const ToolResult r = runAsUser({in(), out, "1.33", "0", "2"});
        if (c.then == Then::refused) {
            EXPECT_EQ(r.status.code, 1) << r.err;
            EXPECT_EQ(r.err, "plyra-stretch: Unable to write to file '" + out + "': Permission denied.\n");
            if (c.exists)
                EXPECT_EQ(contentOf(out), before);
            else
                EXPECT_FALSE(fs::exists(out));
        } else {
            ASSERT_TRUE(r.status.isSuccess()) << r.status.describe() << ": " << r.err;
            EXPECT_TRUE(contentOf(out) == expected) << contentOf(out).size() << " bytes";
            struct stat now {};
            ASSERT_EQ(::stat(out.c_str(), &now), 0);
            EXPECT_EQ(now.st_uid, was.st_uid);
            EXPECT_EQ(now.st_gid, was.st_gid);
            EXPECT_EQ(now.st_mode & 07777, c.mode);
            EXPECT_EQ(now.st_ino == was.st_ino, c.then == Then::in_place);
        }
        EXPECT_EQ(leftBesides({"in.pcm", "expected.pcm", "locked", "ro.pcm", "own.pcm", "theirs.pcm"}),
                  std::vector<std::string>{});
        for (const auto& entry : fs::directory_iterator(locked))
            EXPECT_TRUE(entry.path().filename() == "open.pcm") << entry.path();
    }
    ::chmod(locked.c_str(), 0755);
}

// Run as root on another user's file, the result is still that user's, with its mode.
TEST_F(PlyraStretch, RootReplacesAnotherUsersFileAsTheirs)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can write another user's file";
    const std::string out = (dir / "theirs.pcm").string();
    std::ofstream(out, std::ios::binary) << "their sound";
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    const ToolResult r = run({in(), out, "1.33", "0", "2"});
    ASSERT_TRUE(r.status.isSuccess()) << r.err;
    struct stat now {};
    ASSERT_EQ(::stat(out.c_str(), &now), 0);
    EXPECT_EQ(now.st_uid, 65534u);
    EXPECT_EQ(now.st_gid, 65534u);
    EXPECT_EQ(now.st_mode & 07777, 0600u);
    EXPECT_GT(now.st_size, 1000);
}

// Every name the file system takes is an OUT: 255 bytes, the longest, too.
TEST_F(PlyraStretch, TheLongestNameIsAnOut)
{
    for (const std::size_t length : {248u, 255u}) {
        const std::string out = (dir / std::string(length, 'n')).string();
        const ToolResult r = run({in(), out, "1.33", "0", "2"});
        EXPECT_TRUE(r.status.isSuccess()) << length << ": " << r.err;
        EXPECT_GT(fs::file_size(out), 1000u) << length;
    }
    const ToolResult r = run({in(), (dir / std::string(256, 'n')).string(), "1.33", "0", "2"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_NE(r.err.find("is not a valid file name"), std::string::npos) << r.err;
}

// SIGTERM, SIGINT or SIGHUP while it writes: the unfinished output goes, the OUT of before stays,
// and the program ends by the signal. The input is sparse and as long as the re-timing takes
// (150 MB of silence, no disk used), so the run is still writing when the signal comes.
TEST_F(PlyraStretch, EndSignalsRemoveTheUnfinishedOutput)
{
    const std::string longIn = (dir / "long.pcm").string();
    std::ofstream(longIn, std::ios::binary).put('\0');
    ASSERT_EQ(::truncate(longIn.c_str(), 150LL << 20), 0);
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        std::ofstream(out(), std::ios::binary) << "the OUT of before";
        SpawnOptions options;
        options.argv = {PLYRA_STRETCH, longIn, out(), "1.33", "0", "2000"};
        ChildProcess child = ChildProcess::spawn(options);
        // Signalled once its output has reached the disk.
        const auto writing = [&] {
            for (const std::string& name : leftBesides({"in.pcm", "long.pcm", "out.pcm"})) {
                std::error_code ec;
                if (fs::file_size(dir / name, ec) > 0 && !ec) return true;
            }
            return false;
        };
        testsupport::eventually([&] { return writing() || !child.isRunning(); }, std::chrono::seconds(20));
        ASSERT_TRUE(writing()) << "no output being written seen";
        ASSERT_EQ(::kill(child.pid(), signo), 0);
        const std::optional<ExitStatus> status = child.waitFor(std::chrono::seconds(10));
        ASSERT_TRUE(status.has_value());
        EXPECT_FALSE(status->exited) << status->describe();
        EXPECT_EQ(status->signal, signo) << status->describe();
        EXPECT_EQ(contentOf(out()), "the OUT of before");
        EXPECT_EQ(leftBesides({"in.pcm", "long.pcm", "out.pcm"}), std::vector<std::string>{});
    }
}

// A pseudo-terminal in raw mode, so that what the program writes arrives byte for byte.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        // Raw mode also switches off output processing. Otherwise the terminal would turn "\n"
        // into "\r\n", and the exact comparison of the line's end would fail.
        termios raw{};
        ::cfmakeraw(&raw);
        // On failure both descriptors stay -1, which ok() reports and the destructor skips.
        if (::openpty(&m_master, &m_slave, nullptr, &raw, nullptr) != 0) return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    // A copy would close the same descriptors a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return m_master >= 0; }
    // The terminal's device, which a program opens as its standard output or error.
    std::string device() const
    {
        const char* name = ::ttyname(m_slave);
        return name ? name : "";
    }

    // Reads what was written to the terminal until `child` has ended (our own end stays open
    // meanwhile, so nothing is lost), at most `timeout`; kills it at the time-out.
    std::string readUntilEnd(ChildProcess& child, std::chrono::milliseconds timeout, ExitStatus& status)
    {
        std::string seen;
        const bool ended = testsupport::eventually(
            [&] {
                pollfd p{m_master, POLLIN, 0};
                ::poll(&p, 1, 20);
                drain(seen);
                return !child.isRunning();
            },
            timeout, std::chrono::milliseconds(0));
        status = ended ? *child.waitFor(std::chrono::milliseconds(0)) : child.kill();
        drain(seen);
        return seen;
    }

private:
    void drain(std::string& to)
    {
        char buffer[4096];
        // The master is non-blocking, so read fails once nothing is waiting and the loop ends.
        // Output longer than the buffer takes several rounds.
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;)
            to.append(buffer, std::size_t(n));
    }

    int m_master = -1;
    int m_slave = -1;
};

// Where the progress goes: standard error when it is a terminal, whatever standard output is; a
// run with standard error elsewhere shows none (the run with neither on a terminal is above).
TEST_F(PlyraStretch, ShowsItsProgressOnATerminalAndEndsTheLine)
{
    // Four seconds of 44.1 kHz stereo: 690 frames, a progress step every 64.
    std::vector<char> bytes(4 * 44100 * 2 * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 11 + i / 700) & 0xFF);
    const std::string input = (dir / "four.pcm").string();
    std::ofstream(input, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    struct Case {
        const char* name;
        bool outOnTerminal, errOnTerminal;
    };
    // The terminal is given to each stream in turn, so the cases show which of the two decides
    // about the progress.
    const Case cases[] = {
        {"both on the terminal", true, true},
        {"output to a file", false, true},
        {"errors to a file", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new terminal for each case, so `shown` holds this run's output only.
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok() && !terminal.device().empty());
        const std::string errFile = (dir / "err.txt").string();
        SpawnOptions options;
        options.argv = {PLYRA_STRETCH, "--channels", "2", input, out(), "1.33", "0", "4"};
        options.stdoutPath = c.outOnTerminal ? terminal.device() : (dir / "stdout.txt").string();
        options.stderrPath = c.errOnTerminal ? terminal.device() : errFile;
        ChildProcess child = ChildProcess::spawn(options);
        ExitStatus status;
        const std::string shown = terminal.readUntilEnd(child, std::chrono::seconds(20), status);
        ASSERT_TRUE(status.isSuccess()) << status.describe() << ": " << shown;
        EXPECT_GT(fs::file_size(out()), 0u);
        // Removed so that the size check of the next case cannot pass on this case's file.
        fs::remove(out());

        // Here the terminal receives standard output alone. Both it and the error file must stay
        // empty, so progress has not moved to the other stream either.
        if (!c.errOnTerminal) {
            EXPECT_EQ(shown, "") << "no progress when standard error is not a terminal";
            EXPECT_EQ(fs::file_size(errFile), 0u);
            continue;
        }
        // "\r  9%\r 18%…\r100%\n": each step overwrites the last, rising, and the line ends at 100%.
        ASSERT_GE(shown.size(), 6u);
        EXPECT_EQ(shown.substr(shown.size() - 6), "\r100%\n") << shown;
        std::vector<int> percents;
        // A step is five characters: "\r", a number padded to three, and "%". From "\r  9%" the
        // loop takes "  9%", checks its last character, and atoi skips the blanks to give 9. The
        // final "\n" ends the loop.
        for (std::size_t at = 0; at + 5 <= shown.size() && shown[at] == '\r'; at += 5) {
            const std::string step = shown.substr(at + 1, 4);
            ASSERT_EQ(step.back(), '%') << shown;
            percents.push_back(std::atoi(step.c_str()));
        }
        // The loop stops quietly at anything that is not a step, so the length is checked: ten
        // steps must make exactly 51 characters, the last being the newline.
        EXPECT_EQ(percents.size() * 5 + 1, shown.size()) << "only progress steps: " << shown;
        // 690 frames with a step every 64 make about ten steps, so five is a loose lower bound
        // that a single jump to 100% fails.
        EXPECT_GE(percents.size(), 5u) << shown;
        // Sorted and without equal neighbours means strictly rising: 9, 18, 18 is sorted but fails
        // the second part.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()) &&
                    std::adjacent_find(percents.begin(), percents.end()) == percents.end())
            << shown;
    }
}

}  // namespace
