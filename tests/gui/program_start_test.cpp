// The window program as a user starts it: without a desktop it says so and
// points to the command line instead of aborting; with one, the task bar
// entry is the application title while the caption adds the version.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <unistd.h>

#include "gui/application.h"
#include "gui/main_form.h"
#include "gui_test_support.h"
#include "support/app_fixtures.h"

namespace tavzip {
namespace {

TEST(ProgramStartTest, WithoutADesktopTheProgramPointsToTheCommandLineAndFails) {
    const std::string program = std::string(TAVZIP_BINARY_DIR) + "/src/gui/tavzip";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "build the tavzip target first: " << program;
    // No display at all, and Qt's X11 platform asked for by name.
    for (const char* platform : {"-u QT_QPA_PLATFORM", "QT_QPA_PLATFORM=xcb", "QT_QPA_PLATFORM=wayland"}) {
        std::string output;
        const int status = testing::RunCommand("ulimit -c 0; env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(platform) +
                                                   " " + testing::ShellQuote(program),
                                               &output);
        EXPECT_EQ(status, 1) << platform << ": " << output;
        EXPECT_NE(output.find("needs a desktop"), std::string::npos) << output;
        EXPECT_NE(output.find("./run.sh --demo"), std::string::npos) << output;
        EXPECT_NE(output.find("tavzip-cli --help"), std::string::npos) << output;
        EXPECT_EQ(output.find("Qt platform plugin"), std::string::npos) << "Qt was never asked: " << output;
    }
}

TEST(ProgramStartTest, TheTaskBarEntryIsTheTitleWithoutTheVersion) {
    testing::TestApplication();
    setenv("LC_ALL", "C", 1);
    ConfigureApplication();
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("tavzip")) << "the desktop entry named TAV Zip";

    testing::TSampleInstallation installation;
    TMainFormSettings settings;
    settings.ExecutablePath = installation.ProgramPath;
    TMainForm form(std::move(settings));
    testing::TModalResponder responder;
    form.FormCreate();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TAV Zip  (1.3.3.0)  (example build)"));
    EXPECT_EQ(form.windowIconText(), QStringLiteral("TAV Zip"));
}

}  // namespace
}  // namespace tavzip
