// The command-string service: the two tray commands, unknown commands, and drives that are not
// there or are not drives. No test here moves a real tray.

#include "platform/mm/command_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace mm = platform::mm;

namespace {

class CommandStringTest : public ::testing::Test {
protected:
    CommandStringTest()
    {
        char pattern[] = "/tmp/plyra-command-string.XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp";
        notADrive = dir + "/not-a-drive";
        std::ofstream(notADrive) << "plain file";
        missing = dir + "/missing";
    }
    ~CommandStringTest() override
    {
        std::remove(notADrive.c_str());
        rmdir(dir.c_str());
    }

    std::string dir, notADrive, missing;
};

TEST_F(CommandStringTest, AnythingButTheTwoDoorCommandsIsUnknown)
{
    // A drive that would answer is not even asked for these.
    mm::ScopedOpticalDrivePaths paths({notADrive});
    for (const char* command :
         {"", "   ", "play cdaudio", "set cdaudio door", "set cdaudio door ajar", "set cdaudio door open now",
          "set waveaudio door open", "open cdaudio", "setcdaudio door open"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(mm::sendCommandString(command), mm::MCIERR_UNRECOGNIZED_COMMAND);
    }
    EXPECT_EQ(mm::commandErrorText(mm::MCIERR_UNRECOGNIZED_COMMAND), "Unknown command.");
}

TEST_F(CommandStringTest, NoDriveGivesAnErrorAndDoesNothingElse)
{
    mm::ScopedOpticalDrivePaths paths({missing, dir + "/also-missing"});
    EXPECT_EQ(mm::sendCommandString("set cdaudio door open"), mm::MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(mm::sendCommandString("set cdaudio door closed"), mm::MCIERR_INVALID_DEVICE_NAME);
    mm::ScopedOpticalDrivePaths none({});
    EXPECT_EQ(mm::sendCommandString("set cdaudio door open"), mm::MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(CommandStringTest, TheFirstPathThatOpensIsTheDriveAndAFileThatIsNoDriveRefuses)
{
    // The missing path is passed over; the plain file opens, so it is taken as the drive, and the
    // CD-ROM ioctls fail on it. Words are matched without regard to case or spacing.
    mm::ScopedOpticalDrivePaths paths({missing, notADrive});
    EXPECT_EQ(mm::sendCommandString("set cdaudio door open"), mm::MCIERR_HARDWARE);
    EXPECT_EQ(mm::sendCommandString("  SET  CDAudio door   Closed "), mm::MCIERR_HARDWARE);
    std::ifstream in(notADrive);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "plain file");
}

TEST_F(CommandStringTest, ThePathsComeBackAfterTheScopeAndStartAtTheUsualDrives)
{
    const std::vector<std::string> before = mm::opticalDrivePaths();
    EXPECT_EQ(before, (std::vector<std::string>{"/dev/cdrom", "/dev/sr0"}));
    {
        mm::ScopedOpticalDrivePaths paths({missing});
        EXPECT_EQ(mm::opticalDrivePaths(), std::vector<std::string>{missing});
    }
    EXPECT_EQ(mm::opticalDrivePaths(), before);
}

TEST(CommandStringOnThisMachine, TheRealDrivesAnswerWithoutACrash)
{
    // Whatever this machine has (usually no drive in a test run), the answer is a code.
    const mm::MCIERROR open = mm::sendCommandString("set cdaudio door open");
    const mm::MCIERROR closed = mm::sendCommandString("set cdaudio door closed");
    for (mm::MCIERROR code : {open, closed}) {
        EXPECT_TRUE(code == mm::MCIERR_NOERROR || code == mm::MCIERR_HARDWARE || code == mm::MCIERR_INVALID_DEVICE_NAME)
            << code;
    }
    if (access("/dev/cdrom", F_OK) != 0 && access("/dev/sr0", F_OK) != 0) {
        EXPECT_EQ(open, mm::MCIERR_INVALID_DEVICE_NAME);
    }
}

}  // namespace
