// What the run guards do against real signals and real mounts, in child
// processes: an unfinished file goes when the program is interrupted, the
// program still ends by that signal, and a signal the process ignores stays
// ignored. Free space is that of the file system holding the folder.

#include "platform/run_guard.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::TTempDrive;

// Runs body in a child process; returns its wait status.
template <typename Body>
int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(RemoveOnInterrupt, EachSignalRemovesTheUnfinishedFileAndEndsTheProgram) {
    TTempDrive drive;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        drive.WriteFile("~TAV1-2612150905.ZIP", "unfinished");
        drive.WriteFile("other.zip", "not watched");
        const int status = InChild([&] {
            const TRemoveOnInterrupt unfinished("T:\\~TAV1-2612150905.ZIP");
            if (!unfinished.Watching()) _exit(3);
            raise(signalNumber);
            _exit(4);  // never reached: the signal ends the program
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << signalNumber << " status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_FALSE(FileExists("T:\\~TAV1-2612150905.ZIP")) << signalNumber;
        EXPECT_TRUE(FileExists("T:\\other.zip"));
    }
}

TEST(RemoveOnInterrupt, AFinishedGuardAndAnIgnoredSignalRemoveNothing) {
    TTempDrive drive;
    drive.WriteFile("done.zip", "finished");
    int status = InChild([] {
        { const TRemoveOnInterrupt unfinished("T:\\done.zip"); }
        raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(FileExists("T:\\done.zip"));
    // Started under nohup: SIGHUP stays ignored, and the run goes on.
    status = InChild([] {
        signal(SIGHUP, SIG_IGN);
        const TRemoveOnInterrupt unfinished("T:\\done.zip");
        raise(SIGHUP);
        _exit(7);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_TRUE(FileExists("T:\\done.zip"));
}

// Under a file-size limit (what `ulimit -f 64` sets for the shell's
// children) a copy past it fails as a full disk does, and its temporary
// file is removed, instead of the limit's signal ending the program with the
// file left on the stick.
TEST(RemoveOnInterrupt, AWritePastTheFileSizeLimitFailsAndLeavesNothing) {
    TTempDrive drive;
    drive.WriteFile("big.zip", std::string(1 << 20, 'Z'));
    const int status = InChild([] {
        const rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        std::string cause;
        if (CopyFile("T:\\big.zip", "T:\\copy.zip", false, &cause)) _exit(4);
        _exit(cause == "File too large" ? 0 : 5);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(FileExists("T:\\copy.zip"));
    DIR* folder = opendir(drive.HostPath("").c_str());
    ASSERT_NE(folder, nullptr);
    std::vector<std::string> left;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] == '~') left.push_back(entry->d_name);
    closedir(folder);
    EXPECT_TRUE(left.empty()) << left.front();
    // The limit's signal has its default action again once nothing is watched.
    const int after = InChild([] {
        { const TRemoveOnInterrupt unfinished("T:\\big.zip"); }
        raise(SIGXFSZ);
        _exit(0);
    });
    EXPECT_TRUE(WIFSIGNALED(after) && WTERMSIG(after) == SIGXFSZ) << after;
}

// Another process holding the lock makes this one's busy, and its end (even
// by a kill) lets go.
TEST(FolderLock, AKilledHolderLetsGo) {
    TTempDrive drive;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        const TFolderLock held("T:\\", "~RUN.LCK");
        const char c = held.Held() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(TFolderLock("T:\\", "~RUN.LCK").State(), TFolderLock::TState::lsBusy);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(TFolderLock("T:\\", "~RUN.LCK").Held());
    close(ready[0]);
    close(ready[1]);
}

// A small file system mounted on a folder of the drive: its own free space
// is measured there, not the drive root's.
TEST(FreeSpace, IsThatOfTheFileSystemHoldingTheFolder) {
    TTempDrive drive;
    drive.MakeFolder("small");
    const std::string small = drive.HostPath("small");
    if (!testing::MountSmallDisk(small, "512k")) GTEST_SKIP() << "cannot mount a small disk here";
    uint64_t available = 0, total = 0, free = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx("T:\\small\\TAV1-2612150905.ZIP", available, total, free));
    EXPECT_LE(total, 512u << 10);
    uint64_t rootTotal = 0;
    ASSERT_TRUE(GetDiskFreeSpaceEx("T:\\", available, rootTotal, free));
    EXPECT_NE(rootTotal, total);
    TDiskFreeSpace space;
    ASSERT_TRUE(GetDiskFreeSpace("T:\\small\\not\\there\\yet.zip", space));
    EXPECT_LE(uint64_t{space.TotalClusters} * space.SectorsPerCluster * space.BytesPerSector, 512u << 10);
    testing::UnmountSmallDisk(small);
}

}  // namespace
}  // namespace tavzip
