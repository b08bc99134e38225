// tavzip-cli end to end: the sample installation on a temporary drive table,
// `zip` then `send` to Debian's aiosmtpd on 127.0.0.1, the received
// attachment checked by unzip and compared with the archive; plus the exit
// statuses and the streams the messages go to.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/drive_table.h"
#include "support/app_fixtures.h"
#include "support/app_pe_image.h"
#include "support/archive_peers.h"
#include "support/mail_peers.h"
#include "support/temp_drive.h"
#include "support/test_locale.h"

namespace tavzip {
namespace {

using testing::ShellQuote;

class CliEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "C", 1);
        // The program writes archives next to itself: run a copy on the drive.
        const std::string built = std::string(TAVZIP_BINARY_DIR) + "/src/cli/tavzip-cli";
        ASSERT_EQ(access(built.c_str(), X_OK), 0) << "build the tavzip-cli target first: " << built;
        drive_.MakeFolder("bin");
        program_ = drive_.HostPath("bin/tavzip-cli");
        std::filesystem::copy_file(built, program_);
        chmod(program_.c_str(), 0755);
        Settings(2525, 0);
    }
    void Settings(uint16_t port, int authenticate) {
        drive_.WriteFile("Pelmark/PELEDIT.INI", testing::TSampleInstallation::Settings(
                                                    "127.0.0.1", port, "library@school.example", authenticate));
    }
    struct TResult {
        int Status;
        std::string Out;
        std::string Err;
    };
    // Runs the program with arguments; input goes to its standard input.
    // prefix runs first in the same shell (a folder change, variables).
    TResult Run(const std::string& arguments, const std::string& input = "", const std::string& prefix = "") {
        const std::string out = drive_.HostPath("out.txt");
        const std::string err = drive_.HostPath("err.txt");
        const std::string in = drive_.HostPath("in.txt");
        testing::WriteHostFile(in, input);
        TResult r;
        // A group, so that the helper's own "2>&1" does not undo ours.
        r.Status = testing::RunCommand("{ " + (prefix.empty() ? "" : prefix + " ") + ShellQuote(program_) + " " + arguments + " <" + ShellQuote(in) + " >" +
                                       ShellQuote(out) + " 2>" + ShellQuote(err) + "; }");
        r.Out = testing::ReadHostFile(out);
        r.Err = testing::ReadHostFile(err);
        return r;
    }
    // The one archive next to the program (host path); empty if not one.
    std::string OnlyArchive() {
        std::string found;
        int count = 0;
        for (const auto& e : std::filesystem::directory_iterator(drive_.HostPath("bin")))
            if (e.path().extension() == ".ZIP") {
                found = e.path().string();
                ++count;
            }
        return count == 1 ? found : std::string();
    }

    testing::TSampleInstallation installation_;  // the library's data on T:\Pelmark
    testing::TTempDrive& drive_ = installation_.Drive;
    std::string program_;
};

TEST_F(CliEndToEndTest, ZipThenSendDeliversTheArchiveIntact) {
    testing::TAiosmtpdServer server("librarian", "s3cret pass", true);
    ASSERT_TRUE(server.Started()) << "Debian's python3-aiosmtpd is needed";
    Settings(server.Port(), 1);

    const TResult zip = Run("zip --scis 4242");
    ASSERT_EQ(zip.Status, 0) << zip.Out << zip.Err;
    EXPECT_NE(zip.Out.find("created successfully."), std::string::npos) << zip.Out;
    EXPECT_EQ(zip.Err, "");
    const std::string archive = OnlyArchive();
    ASSERT_NE(archive, "");
    EXPECT_EQ(std::filesystem::path(archive).filename().string().rfind("TAV4242-", 0), 0u);
    std::string unzipOut;
    EXPECT_EQ(testing::RunCommand("/usr/bin/unzip -t " + ShellQuote(archive), &unzipOut), 0) << unzipOut;

    const TResult send = Run("send --user librarian --password-stdin", "s3cret pass\n");
    ASSERT_EQ(send.Status, 0) << send.Out << send.Err;
    EXPECT_EQ(send.Out, "Email has been sent!\n");
    ASSERT_EQ(server.ReceivedCount(), 1);
    const testing::TReceivedMail mail = server.Received(1);
    EXPECT_EQ(mail.Field("authenticated"), "yes");
    EXPECT_EQ(mail.Field("mail_from"), "library@school.example");
    EXPECT_EQ(mail.Field("rcpt_to"), "survey@support.example.com");
    EXPECT_EQ(mail.Field("header Subject"), "TAV Data from Harbour View School");
    EXPECT_EQ(mail.Field("attachment_name"), std::filesystem::path(archive).filename().string());
    EXPECT_EQ(mail.Attachment, testing::ReadHostFile(archive));
    const std::string received = drive_.HostPath("received.zip");
    testing::WriteHostFile(received, mail.Attachment);
    EXPECT_EQ(testing::RunCommand("/usr/bin/unzip -t " + ShellQuote(received), &unzipOut), 0) << unzipOut;

    // A wrong password: this server refuses it with 535 5.7.8, a refused
    // login whatever the enhanced code, on standard error.
    const TResult refused = Run("send --user librarian --password-stdin", "wrong\n");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err, "Invalid username or password.\n\nSending mail aborted.\n");
    // Without a login the server refuses MAIL with 5.7.0: the invalid-login message.
    Settings(server.Port(), 0);
    const TResult anonymous = Run("send");
    EXPECT_EQ(anonymous.Status, 1);
    EXPECT_EQ(anonymous.Err, "Invalid username or password.\n\nSending mail aborted.\n");
    EXPECT_EQ(server.ReceivedCount(), 1);
}

TEST_F(CliEndToEndTest, CheckListAndCopyWithHostAndDrivePaths) {
    const TResult check = Run("check --data " + ShellQuote(drive_.HostPath("Pelmark")));
    ASSERT_EQ(check.Status, 0) << check.Err;
    EXPECT_NE(check.Out.find("Last backed up on: 14 December 2026 at 16:45"), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("Utilities version: 6.2.0.14"), std::string::npos);

    EXPECT_EQ(Run("zip --scis 7 --data 'T:\\Pelmark'").Status, 0);
    const std::string archive = OnlyArchive();
    ASSERT_NE(archive, "");
    const TResult list = Run("list");
    EXPECT_EQ(list.Status, 0);
    EXPECT_EQ(list.Out, "T:\\bin\\" + std::filesystem::path(archive).filename().string() + "\n");

    drive_.MakeFolder("stick");
    const TResult copy = Run("copy --to " + ShellQuote(drive_.HostPath("stick")));
    EXPECT_EQ(copy.Status, 0) << copy.Err;
    EXPECT_EQ(testing::ReadHostFile(drive_.HostPath("stick/" + std::filesystem::path(archive).filename().string())),
              testing::ReadHostFile(archive));
}

TEST_F(CliEndToEndTest, FailuresGoToStandardErrorWithStatusOne) {
    const struct {
        const char* Arguments;
        int Status;
        const char* ErrorPart;
    } cases[] = {
        {"", 2, "no command given"},
        {"frobnicate", 2, "unknown command"},
        {"zip", 2, "zip needs --scis ID"},
        {"send --password hunter2", 2, "never taken from the command line"},
        {"check --to x", 2, "not an option of check"},
        {"zip --scis 'A:B'", 1, "Invalid SCIS ID"},
        {"check --data /nonexistent-folder-of-tests", 1,
         "Unable to locate file C:\\nonexistent-folder-of-tests\\Backup\\$Details.txt"},
        {"check --data 'T:\\Nowhere'", 1, "Unable to locate file T:\\Nowhere\\Backup\\$Details.txt"},
        {"send", 1, "no archive to send"},
        {"copy --to /tmp", 1, "no archive to copy"},
    };
    for (const auto& c : cases) {
        const TResult r = Run(c.Arguments);
        EXPECT_EQ(r.Status, c.Status) << c.Arguments << "\n" << r.Out << r.Err;
        EXPECT_NE(r.Err.find(c.ErrorPart), std::string::npos) << c.Arguments << ": " << r.Err;
    }
    const TResult version = Run("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "TAV Zip 1.3.3.0\n");
    EXPECT_EQ(Run("--help").Status, 0);
}

// Names in the program's folder, which holds the program and the archives.
std::set<std::string> ProgramFolder(const std::string& hostBin) { return testing::HostFolderNames(hostBin); }

// Whether process pid is writing an item into the unfinished archive: it
// holds the "~" file open, and the file has grown past its first header.
bool WritesTheUnfinishedArchive(pid_t pid) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code readError;
        const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), readError);
        if (readError || target.filename().string().rfind("~TAV", 0) != 0) continue;
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(target, sizeError);
        if (!sizeError && size > 4096) return true;
    }
    return false;
}

// A zip stopped from outside while it works: Ctrl-C, SIGTERM, SIGHUP, or
// the file-size limit reached while the archive grows. Any swap file goes
// with the process, and so does the archive it was building: removed on the
// way out of a signal, or by the failed write's own clean-up at the limit
// (which fails the write instead of killing the program).
TEST_F(CliEndToEndTest, AZipStoppedFromOutsideLeavesNoSwapFile) {
    drive_.WriteFile("Pelmark/Backup/CAT.DBF", testing::PseudoRandomBytes(24 << 20, 31));
    const struct {
        const char* what;
        int signal;         // sent once the unfinished archive grows; 0: none
        rlim_t sizeLimit;   // RLIM_INFINITY: none
    } cases[] = {
        {"Ctrl-C", SIGINT, RLIM_INFINITY},
        {"SIGTERM", SIGTERM, RLIM_INFINITY},
        {"SIGHUP", SIGHUP, RLIM_INFINITY},
        {"a file-size limit", 0, 3 << 20},
    };
    for (const auto& c : cases) {
        const std::string out = drive_.HostPath("out.txt");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int sink = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(sink, 1);
            dup2(sink, 2);
            const rlimit limit{c.sizeLimit, c.sizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_DFL);
            execl(program_.c_str(), program_.c_str(), "zip", "--scis", "7", nullptr);
            _exit(127);
        }
        if (c.signal != 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!WritesTheUnfinishedArchive(pid) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(WritesTheUnfinishedArchive(pid)) << c.what << ": no item seen under way";
            kill(pid, c.signal);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(status)) << c.what << ": " << testing::ReadHostFile(out);
            EXPECT_EQ(WTERMSIG(status), c.signal) << c.what;
        } else {
            // The limit does not kill the program: the write fails with
            // "File too large" and the ordinary clean-up runs.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << c.what << ": " << testing::ReadHostFile(out);
            EXPECT_NE(testing::ReadHostFile(out).find("File too large"), std::string::npos) << c.what;
        }
        std::set<std::string> left = ProgramFolder(drive_.HostPath("bin"));
        left.erase("tavzip-cli");
        for (const std::string& name : left) {
            EXPECT_NE(name.rfind("VMS", 0), 0u) << c.what << ": " << name;
            EXPECT_NE(name.rfind("~TAV", 0), 0u) << c.what << ": " << name;
        }
        const TResult list = Run("list");
        EXPECT_EQ(list.Out, "") << c.what;
    }
    // The next run removes the unfinished archive a killed run left.
    drive_.WriteFile("Pelmark/Backup/CAT.DBF", "a small catalogue");
    ASSERT_EQ(Run("zip --scis 7").Status, 0);
    std::set<std::string> left = ProgramFolder(drive_.HostPath("bin"));
    left.erase("tavzip-cli");
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(left.begin()->rfind("TAV7-", 0), 0u);
}

// A zip that fails says why below the window's message, and leaves the last
// good archive as it was and nothing else. Here the program's folder is a
// small disk of its own, too small for the archive with COAUTH.DBF in it:
// the write into the archive fails with the system's reason.
TEST_F(CliEndToEndTest, AFailedZipPrintsItsCauseAndKeepsTheLastGoodArchive) {
    const std::string small = drive_.HostPath("small");
    drive_.MakeFolder("small");
    drive_.WriteFile("Pelmark/Backup/COAUTH.DBF", testing::PseudoRandomBytes(1536 << 10, 32));
    const uintmax_t room = std::filesystem::file_size(program_) + (1 << 20);
    const std::string script =
        "mount --make-rprivate / && mount -t tmpfs -o size=" + std::to_string(room / 1024 + 1) + "k tmpfs " +
        ShellQuote(small) + " && cp " + ShellQuote(program_) + " " + ShellQuote(small) +
        " && printf 'good' > " + ShellQuote(small + "/TAV7-2601010000.ZIP") +
        " && TAVZIP_DRIVES=\"$TAVZIP_DRIVES;U=fixed:" + small + "\" " + ShellQuote(small + "/tavzip-cli") +
        " zip --scis 7 >" + ShellQuote(drive_.HostPath("out.txt")) + " 2>" + ShellQuote(drive_.HostPath("err.txt")) +
        "; echo $? > " + ShellQuote(drive_.HostPath("status.txt")) + "; ls " + ShellQuote(small) + " > " +
        ShellQuote(drive_.HostPath("left.txt")) + "; cat " + ShellQuote(small + "/TAV7-2601010000.ZIP") + " > " +
        ShellQuote(drive_.HostPath("good.txt"));
    if (testing::RunCommand("unshare -m sh -c " + ShellQuote(script)) != 0 ||
        !std::filesystem::exists(drive_.HostPath("status.txt")))
        GTEST_SKIP() << "cannot mount a small disk here";
    EXPECT_EQ(testing::ReadHostFile(drive_.HostPath("status.txt")), "1\n");
    const std::string err = testing::ReadHostFile(drive_.HostPath("err.txt"));
    EXPECT_EQ(err.rfind("Unable to create archive U:\\TAV7-", 0), 0u) << err;
    const size_t lineEnd = err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << err;
    EXPECT_EQ(err.substr(lineEnd + 1).rfind("Invalid Stream\nWrite error in file \"U:\\~TAV7-", 0), 0u) << err;
    EXPECT_NE(err.find(std::string(".ZIP\": ") + std::strerror(ENOSPC) + "\n"), std::string::npos) << err;
    EXPECT_EQ(testing::ReadHostFile(drive_.HostPath("good.txt")), "good");
    EXPECT_EQ(testing::ReadHostFile(drive_.HostPath("left.txt")), "TAV7-2601010000.ZIP\ntavzip-cli\n");
}

// The host's read failing partway through a file (a disk or a network share
// going away), in the whole program: the zip fails and says why instead of
// packing the bytes before the error under a matching CRC, and the send
// fails instead of mailing the start of the archive.
TEST_F(CliEndToEndTest, AFailingReadFailsTheZipAndTheSend) {
    testing::TAiosmtpdServer server;
    ASSERT_TRUE(server.Started()) << "Debian's python3-aiosmtpd is needed";
    Settings(server.Port(), 0);
    drive_.WriteFile("Pelmark/Backup/CAT.DBF", testing::TextLikeBytes(3000000, 41));
    const auto failing = [](const std::string& name, int after) {
        std::string asan = "verify_asan_link_order=0";
        if (const char* old = std::getenv("ASAN_OPTIONS")) asan = std::string(old) + ":" + asan;
        return "LD_PRELOAD=" + ShellQuote(TAVZIP_FAILING_READ_SHIM) + " TAVZIP_FAIL_READ_OF=" + ShellQuote(name) +
               " TAVZIP_FAIL_READ_AFTER=" + std::to_string(after) + " ASAN_OPTIONS=" + ShellQuote(asan);
    };

    const TResult zip = Run("zip --scis 7", "", failing("/Pelmark/Backup/CAT.DBF", 1 << 20));
    EXPECT_EQ(zip.Status, 1) << zip.Out << zip.Err;
    EXPECT_EQ(zip.Out, "");
    EXPECT_NE(zip.Err.find("\nT:\\Pelmark\\Backup\\CAT.DBF: Read error in file \"T:\\Pelmark\\Backup\\CAT.DBF\": " +
                           std::string(std::strerror(EIO)) + "\n"),
              std::string::npos)
        << zip.Err;
    EXPECT_EQ(OnlyArchive(), "");

    ASSERT_EQ(Run("zip --scis 7").Status, 0);
    const std::string archive = OnlyArchive();
    ASSERT_NE(archive, "");
    const std::string name = "/" + std::filesystem::path(archive).filename().string();
    const auto size = static_cast<int>(std::filesystem::file_size(archive));
    ASSERT_GT(size, 200000);
    const TResult send = Run("send", "", failing(name, size / 2));
    EXPECT_EQ(send.Status, 1) << send.Out << send.Err;
    EXPECT_EQ(send.Err, "Unable to send email. ERROR: Read error in file \"T:\\bin\\" + name.substr(1) + "\": " +
                            std::strerror(EIO) + "\n");
    EXPECT_EQ(server.ReceivedCount(), 0);
    // Without the failure the same archive goes out whole.
    ASSERT_EQ(Run("send").Status, 0);
    ASSERT_EQ(server.ReceivedCount(), 1);
    EXPECT_EQ(server.Received(1).Attachment, testing::ReadHostFile(archive));
}

TEST_F(CliEndToEndTest, AnUnreachableServerFailsTheSend) {
    ASSERT_EQ(Run("zip --scis 1").Status, 0);
    Settings(testing::ClosedLoopbackPort(), 0);
    const TResult send = Run("send");
    EXPECT_EQ(send.Status, 1);
    EXPECT_NE(send.Err.find("Unable to send email. ERROR: "), std::string::npos) << send.Err;
}

// Text from the installation, its settings, PelUtil.exe and the mail server
// reaches the terminal with its control characters shown escaped: none of
// them can retitle, clear or recolour the terminal.
TEST_F(CliEndToEndTest, ControlCharactersFromFilesAndTheServerAreShownEscaped) {
    drive_.WriteFile("Pelmark/Backup/$Details.txt", "Bay School\r\n20261214 16:45\x1b[2J\r\n");
    drive_.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=mail\x1b]0;owned\x07.example\r\n"
                                            "From=library@school.example\r\n");
    const std::vector<uint8_t> image = testing::BuildPeImageWithVersion("6.2\x1b[31m.0");
    drive_.WriteFile("Pelmark/PelUtil.exe", std::string(image.begin(), image.end()));
    const TResult check = Run("check");
    ASSERT_EQ(check.Status, 0) << check.Err;
    EXPECT_NE(check.Out.find("Last backed up on: 14 December 2026 at 16:45\\x1B[2J\n"), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("Utilities version: 6.2\\x1B[31m.0"), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("Mail: mail\\x1B]0;owned\\x07.example port 25"), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find('\x1b'), std::string::npos);

    // The server's refusal, with an escape sequence, a C1 control (CSI as
    // UTF-8) and a lone byte that is not UTF-8; the title in the subject.
    ASSERT_EQ(Run("zip --scis 3").Status, 0);
    testing::TSmtpPlay play;
    play.Mail = "550 5.7.1 \x1b]0;pwned\x07 no \xc2\x9b" "2J \x9b" "2J \xc3\xa9t\xc3\xa9\r\n";
    testing::TSmtpRecord record;
    testing::TScriptServer server([&](testing::TScriptPeer& peer) { testing::PlaySmtp(peer, play, record); });
    drive_.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(server.Port()) +
                                                "\r\nFrom=library@school.example\r\n");
    const TResult send = Run("send");
    server.Finish();
    EXPECT_EQ(send.Status, 1);
    EXPECT_EQ(send.Err, "Unable to send email. ERROR: 5.7.1 \\x1B]0;pwned\\x07 no \\u009B2J \\x9B2J \xc3\xa9t\xc3\xa9\n")
        << send.Err;
}

// A CR in a file name or a setting is shown escaped, so it cannot forge a
// line of list or check; the messages' own line breaks stay breaks.
TEST_F(CliEndToEndTest, ACarriageReturnFromAFileNameOrASettingForgesNoLine) {
    drive_.WriteFile("bin/TAV9\rforged-2612150905.ZIP", "a name with a CR");
    const TResult list = Run("list");
    EXPECT_EQ(list.Out, "T:\\bin\\TAV9\\x0Dforged-2612150905.ZIP\n") << list.Out;
    drive_.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=mail.example\rMail: forged\r\nFrom=a@b.example\r\n");
    const TResult check = Run("check");
    ASSERT_EQ(check.Status, 0) << check.Err;
    EXPECT_NE(check.Out.find("Mail: mail.example\\x0DMail: forged port 25"), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find('\r'), std::string::npos);
    // A paragraph break of the program's own message is an empty line.
    drive_.WriteFile("Pelmark/PELEDIT.INI", "[MailSender]\r\nHost=mail.example\r\n");
    const TResult unconfigured = Run("check");
    EXPECT_NE(unconfigured.Out.find("Send Mail has not been configured!\n\nTo enable sending mail"), std::string::npos)
        << unconfigured.Out;
}

// A PelUtil.exe without a readable version is reported, and zip and send go
// on as the window's buttons do; check reports it as its failure.
TEST_F(CliEndToEndTest, AnUnreadableUtilitiesVersionIsReportedAndZipAndSendGoOn) {
    drive_.WriteFile("Pelmark/PelUtil.exe", "MZ but no version resource");
    const TResult check = Run("check");
    EXPECT_EQ(check.Status, 1);
    EXPECT_NE(check.Err, "");

    const TResult zip = Run("zip --scis 77");
    EXPECT_EQ(zip.Status, 0) << zip.Err;
    EXPECT_EQ(zip.Err, check.Err) << "the same report";
    EXPECT_NE(zip.Out.find("created successfully."), std::string::npos) << zip.Out;
    ASSERT_NE(OnlyArchive(), "");

    testing::TSmtpRecord record;
    testing::TScriptServer server([&](testing::TScriptPeer& peer) { testing::PlaySmtp(peer, testing::TSmtpPlay{}, record); });
    Settings(server.Port(), 0);
    const TResult send = Run("send");
    server.Finish();
    EXPECT_EQ(send.Status, 0) << send.Err;
    EXPECT_EQ(send.Out, "Email has been sent!\n");
}

// The program on no drive of the table: every command says so and nothing
// is written, neither next to it nor in the current folder.
TEST_F(CliEndToEndTest, AProgramOnNoDriveSaysSoAndWritesNothing) {
    const std::string table = "T=fixed:" + drive_.HostPath("Pelmark") + ";U=fixed:" + drive_.HostPath("work");
    drive_.MakeFolder("work");
    const TResult zip = Run("zip --scis 5 --data 'T:\\'", "", "cd " + ShellQuote(drive_.HostPath("work")) +
                                                             " && TAVZIP_DRIVES=" + ShellQuote(table));
    EXPECT_EQ(zip.Status, 1);
    EXPECT_NE(zip.Err.find("the program's own folder lies on no drive"), std::string::npos) << zip.Err;
    EXPECT_TRUE(std::filesystem::is_empty(drive_.HostPath("work")));
    EXPECT_EQ(OnlyArchive(), "");
}

// tavzip-cli collates archive names in the user's locale, as the window
// does: there "TAV1-..." sorts after "TAV12-..." (the hyphen counts for
// little), in bytes before it, so the newest archive differs.
TEST_F(CliEndToEndTest, ArchiveNamesCollateInTheUsersLocale) {
    ASSERT_EQ(testing::ProvideLocale("pl_PL.UTF-8"), "");
    drive_.WriteFile("bin/TAV1-2612151030.ZIP", "a");
    drive_.WriteFile("bin/TAV12-2512151030.ZIP", "b");
    const TResult polish = Run("list", "", "LOCPATH=" + ShellQuote(testing::LocaleFolder()) + " LC_ALL=pl_PL.UTF-8");
    const TResult bytes = Run("list");
    EXPECT_EQ(polish.Out, "T:\\bin\\TAV12-2512151030.ZIP\nT:\\bin\\TAV1-2612151030.ZIP\n");
    EXPECT_EQ(bytes.Out, "T:\\bin\\TAV1-2612151030.ZIP\nT:\\bin\\TAV12-2512151030.ZIP\n");
}

}  // namespace
}  // namespace tavzip
