// Guards of a run on every host: the folder lock, exclusive creation of a
// new file, and copies that never leave a half-written file under the
// destination's name.

#include "platform/run_guard.h"

#include <gtest/gtest.h>

#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

TEST(FolderLock, OneHolderAtATimeAndTheLockFileGoesWithIt) {
    TTempDrive drive;
    drive.MakeFolder("Program");
    {
        const TFolderLock first("T:\\Program\\", "~RUN.LCK");
        ASSERT_TRUE(first.Held()) << first.Reason();
        const TFolderLock second("T:\\Program\\", "~RUN.LCK");
        EXPECT_EQ(second.State(), TFolderLock::TState::lsBusy);
        // Another folder is another lock.
        drive.MakeFolder("Other");
        EXPECT_TRUE(TFolderLock("T:\\Other\\", "~RUN.LCK").Held());
    }
    {
        const TFolderLock again("T:\\Program\\", "~RUN.LCK");
        EXPECT_TRUE(again.Held()) << again.Reason();
    }
    EXPECT_TRUE(testing::HostFolderNames(drive.HostPath("Program")).empty());
    const TFolderLock nowhere("T:\\Missing\\", "~RUN.LCK");
    EXPECT_EQ(nowhere.State(), TFolderLock::TState::lsUnavailable);
    EXPECT_EQ(nowhere.Reason(), "The system cannot find the path specified.");
}

TEST(ExclusiveCreation, MakesANewFileOnly) {
    TTempDrive drive;
    drive.WriteFile("old.zip", "kept");
    EXPECT_THROW(TFileStream("T:\\old.zip", fmCreate | fmExclusive), EFCreateError);
    EXPECT_EQ(drive.ReadFile("old.zip"), "kept");
    {
        TFileStream made("T:\\new.zip", fmCreate | fmExclusive);
        made.Write("new", 3);
    }
    EXPECT_EQ(drive.ReadFile("new.zip"), "new");
}

// A copy replaces the destination only when it is whole; refusals say why
// and leave no temporary file in the destination's folder.
TEST(CopyFileTest, ReplacesWhenWholeAndSaysWhyOtherwise) {
    TTempDrive drive;
    drive.WriteFile("a.zip", "the archive");
    drive.WriteFile("Stick/a.zip", "an old copy");
    std::string cause;
    EXPECT_TRUE(CopyFile("T:\\a.zip", "T:\\Stick\\a.zip", false, &cause)) << cause;
    EXPECT_EQ(drive.ReadFile("Stick/a.zip"), "the archive");
    drive.WriteFile("Stick/a.zip", "an old copy");
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\Stick\\a.zip", true, &cause));
    EXPECT_FALSE(cause.empty());
    EXPECT_EQ(drive.ReadFile("Stick/a.zip"), "an old copy");
    EXPECT_TRUE(CopyFile("T:\\a.zip", "T:\\Stick\\b.zip", true, &cause)) << cause;
    cause.clear();
    EXPECT_FALSE(CopyFile("T:\\missing.zip", "T:\\Stick\\c.zip", false, &cause));
    EXPECT_FALSE(cause.empty());
    EXPECT_FALSE(CopyFile("T:\\a.zip", "T:\\a.zip", false, &cause));
    EXPECT_EQ(drive.ReadFile("a.zip"), "the archive");
    EXPECT_EQ(testing::HostFolderNames(drive.HostPath("Stick")), (std::set<std::string>{"a.zip", "b.zip"}));
}

}  // namespace
}  // namespace tavzip
