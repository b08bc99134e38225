/*
 * Implements the main window test doubles and helpers. The recording view keeps messages, causes,
 * status texts, cursors and meter changes so that tests can read and reset them. The scripted
 * browser and credentials dialog replay answers that the test queued. The sample installation
 * writes a backup folder, live tables, a settings file and a version-stamped executable onto a
 * temporary drive. The window harness wires all of these into TMainWindowServices before building
 * the form, and its dialog factories share the harness's scripts.
 */
#include "support/app_fixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/app_pe_image.h"

namespace tavzip::testing {

std::vector<std::string> TRecordingView::Texts() const {
    std::vector<std::string> texts;
    for (const TShownMessage& m : Messages) texts.push_back(m.Text);
    return texts;
}

// Clears what tests read between steps; Caption, ControlChanges, StatusRepaints, Questions and
// QuestionCloses are left as they were.
void TRecordingView::Forget() {
    Messages.clear();
    Causes.clear();
    StatusTexts.clear();
    PaintedStatusTexts.clear();
    ProcessedMessages = 0;
    Cursors.clear();
    MeterChanges.clear();
    Beeps = 0;
}

// Records the prompt and start folder before taking an answer, so Prompts and StartFolders grow on
// every opening, even after the script runs out. Selections are reported in order; e.g. {"A","B"}
// with Confirm reports A then B and chooses B.
bool TScriptedBrowser::Execute() {
    Prompts.push_back(AdditionalText);
    StartFolders.push_back(SelectedFolder);
    // An exhausted script cancels the dialog.
    if (Answers.empty()) return false;
    const TAnswer answer = Answers.front();
    Answers.pop_front();
    for (const std::string& folder : answer.Selections) SelectionChanged(folder);
    // A confirmed answer with no selections still cancels, because there is nothing to choose.
    if (!answer.Confirm || answer.Selections.empty()) return false;
    SetChosenFolder(answer.Selections.back());
    return true;
}

// Counts every opening, including declined ones; on a decline the outputs are left untouched.
bool TScriptedCredentials::GetCredentials(std::string& user, std::string& password) {
    ++script_.Opened;
    if (!script_.Confirm) return false;
    user = script_.User;
    password = script_.Password;
    return true;
}

// Write runs with the default "Pelmark" folder, and then Program is made so that ProgramPath has a
// folder.
TSampleInstallation::TSampleInstallation(const std::string& extraDrives) : Drive('T', "fixed", extraDrives) {
    Write();
    Drive.MakeFolder("Program");
}

void TSampleInstallation::Write(const std::string& at) const {
    Drive.WriteFile(at + "/Backup/$Details.txt", std::string(kTitle) + "\r\n" + kStamp + "\r\nmore\r\n");
    std::string catalogue;
    // The backup catalogue comes to over 100 KB, far larger than the live table.
    for (int i = 0; i < 4000; ++i) catalogue += "record " + std::to_string(i) + " of the catalogue; ";
    Drive.WriteFile(at + "/Backup/CAT.DBF", catalogue);
    Drive.WriteFile(at + "/Backup/COAUTH.DBF", std::string(3000, '\x01') + "co-authors");
    Drive.WriteFile(at + "/CAT.DBF", "live catalogue");
    Drive.WriteFile(at + "/COAUTH.DBF", "live co-authors");
    Drive.WriteFile(at + "/PELEDIT.INI", Settings("mail.school.example", 25, "library@school.example", 0));
    const std::vector<uint8_t> image = BuildPeImageWithVersion(kUtilitiesVersion);
    Drive.WriteFile(at + "/PelUtil.exe", std::string(image.begin(), image.end()));
}

std::string TSampleInstallation::Settings(const std::string& host, int port, const std::string& from,
                                          int authenticate) {
    // The Host under [General] differs from the one under [MailSender], so a reader that ignores
    // sections picks the wrong host.
    return "[General]\r\nHost=not this one\r\n[MailSender]\r\nHost=" + host + "\r\nPort=" + std::to_string(port) +
           "\r\nFrom=" + from + "\r\nAuthenticate=" + std::to_string(authenticate) + "\r\n";
}

TWindowHarness::TWindowHarness(const TSampleInstallation& installation, std::optional<TLocalDateTime> now)
    : Now(now) {
    TMainWindowServices services;
    services.View = &View;
    services.Browser = &Browser;
    services.Shell = &Shell;
    // Each dialog holds a reference to the harness's script rather than a copy, so Opened, Shown
    // and Polls accumulate across openings and the harness must outlive every dialog.
    services.CreateCredentialsDialog = [this] { return std::make_unique<TScriptedCredentials>(Credentials); };
    services.CreateSignInPrompt = [this] { return std::make_unique<TScriptedSignIn>(SignIn); };
    services.ExecutablePath = installation.ProgramPath;
    // The lambda reads Now on each call, so a test can move the clock by assigning Now; without a
    // value, the services keep their own clock.
    if (Now) services.Clock = [this] { return *Now; };
    // The form is built last, once every service is set.
    Form = std::make_unique<TfrmMain>(services);
}

std::string TSendTiming::MegabytesAsked() {
    const char* megabytes = std::getenv("TAVZIP_SEND_TIMING_MB");
    // An unset variable gives an empty string, which the tests take as a skip.
    return megabytes ? megabytes : "";
}

void TSendTiming::WriteArchive(TSampleInstallation& installation, const std::string& megabytes) {
    // The size is MiB times 1048576, truncated; e.g. "0.5" gives 524288 bytes, and text that atof
    // cannot read gives 0 bytes.
    std::string archive(static_cast<size_t>(std::atof(megabytes.c_str()) * 1048576), '\0');
    uint32_t state = 12345;
    // A fixed-seed linear congruential generator keeps the bytes identical on every run; it takes
    // the top eight bits of each state because the low bits repeat with short periods.
    for (char& c : archive) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    installation.Drive.WriteFile("Program/TAV1-2612151000.ZIP", archive);
}

void TSendTiming::Run(const std::string& megabytes, const std::function<void()>& windowSend,
                      const std::function<void()>& commandLineSend) {
    const auto time = [](const std::function<void()>& send) {
        const auto start = std::chrono::steady_clock::now();
        send();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> windows, commandLines;
    // Five rounds put the median at index 2 after sorting; even rounds send through the window
    // first, odd rounds through the command line first.
    for (int round = 0; round < 5; ++round) {
        const auto window = [&] { windows.push_back(time(windowSend)); };
        const auto commandLine = [&] { commandLines.push_back(time(commandLineSend)); };
        if (round % 2 == 0) window(), commandLine();
        else commandLine(), window();
        std::printf("send of %s MiB: window %.3f s, command line %.3f s\n", megabytes.c_str(), windows.back(),
                    commandLines.back());
    }
    std::sort(windows.begin(), windows.end());
    std::sort(commandLines.begin(), commandLines.end());
    // A ratio above 1 means the window send was slower.
    std::printf("medians: window %.3f s, command line %.3f s, ratio %.2f\n", windows[2], commandLines[2],
                windows[2] / commandLines[2]);
}

}  // namespace tavzip::testing
