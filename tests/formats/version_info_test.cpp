// The PE version-resource reader: well-formed images, missing resources
// and damaged ones. Damaged images must give the reader's error, never a
// crash or a read outside the image (the sanitizer build checks that).

#include "formats/version_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "support/app_pe_image.h"
#include "support/temp_drive.h"

namespace tavzip {
namespace {

using testing::BuildPeImage;
using testing::TPeVersionSpec;

std::string Read(const std::vector<uint8_t>& image) { return ReadPeFileVersion(image.data(), image.size()); }

TEST(VersionInfoTest, ReadsTheFileVersionOfThePlainImage) {
    EXPECT_EQ(Read(testing::BuildPeImageWithVersion("6.2.0.14")), "6.2.0.14");
}

TEST(VersionInfoTest, ReadsPe32PlusImages) {
    TPeVersionSpec spec;
    spec.Pe32Plus = true;
    spec.Tables.push_back({"0C0904E4", {{"FileVersion", "7.0.1"}}});
    spec.Translations = {0x04E40C09};
    EXPECT_EQ(Read(BuildPeImage(spec)), "7.0.1");
}

TEST(VersionInfoTest, TheFirstListedTranslationChoosesTheTable) {
    TPeVersionSpec spec;
    spec.Tables.push_back({"040904B0", {{"FileVersion", "english"}}});
    spec.Tables.push_back({"040704b0", {{"ProductName", "x"}, {"FileVersion", "german"}}});
    spec.Translations = {0x04B00407, 0x04B00409};
    EXPECT_EQ(Read(BuildPeImage(spec)), "german");
}

TEST(VersionInfoTest, ImagesWithoutAVersionGiveTheError) {
    TPeVersionSpec noTranslation;
    noTranslation.Tables.push_back({"040904B0", {{"FileVersion", "1.0"}}});
    TPeVersionSpec noFileVersion;
    noFileVersion.Tables.push_back({"040904B0", {{"ProductVersion", "1.0"}}});
    noFileVersion.Translations = {0x04B00409};
    TPeVersionSpec otherTable;
    otherTable.Tables.push_back({"040904B0", {{"FileVersion", "1.0"}}});
    otherTable.Translations = {0x04E40409};

    const std::vector<std::vector<uint8_t>> images = {
        {},
        {'M', 'Z'},
        std::vector<uint8_t>(4096, 0),
        testing::BuildPeImageWithoutVersion(),
        BuildPeImage(noTranslation),
        BuildPeImage(noFileVersion),
        BuildPeImage(otherTable),
    };
    for (size_t i = 0; i < images.size(); ++i) EXPECT_THROW(Read(images[i]), EVersionInfoError) << "image " << i;
}

TEST(VersionInfoTest, EveryTruncationAndByteDamageIsAnErrorOrAVersion) {
    const std::vector<uint8_t> image = testing::BuildPeImageWithVersion("1.2.3.4");
    // The image ends in at most three bytes of padding; every shorter cut loses version data.
    for (size_t length = 0; length + 4 <= image.size(); ++length) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_THROW(Read(cut), EVersionInfoError) << "length " << length;
    }
    // Every byte set to 0x00 and to 0xFF in turn: the reader raises its error
    // or answers "1.2.3.4" -- or, when the damage falls on one character of
    // the value or its closing zero, that text with the one character changed.
    const std::vector<uint8_t> text = {'1', 0, '.', 0, '2', 0, '.', 0, '3', 0, '.', 0, '4', 0, 0, 0};
    const auto found = std::search(image.begin(), image.end(), text.begin(), text.end());
    ASSERT_NE(found, image.end());
    const size_t value = static_cast<size_t>(found - image.begin());
    int answered = 0, refused = 0;
    for (size_t at = 0; at < image.size(); ++at) {
        for (uint8_t byte : {uint8_t{0x00}, uint8_t{0xFF}}) {
            std::vector<uint8_t> damaged = image;
            damaged[at] = byte;
            std::string answer;
            try {
                answer = Read(damaged);
                ++answered;
            } catch (const EVersionInfoError&) {
                ++refused;
                continue;
            }
            const std::string trace = "byte " + std::to_string(at) + " set to " + std::to_string(byte);
            if (at < value || at >= value + text.size() || damaged[at] == image[at]) {
                EXPECT_EQ(answer, "1.2.3.4") << trace;
                continue;
            }
            // A character of the value, or the zero after it: 0x00 in its low
            // byte ends the text there; 0xFF in its low byte makes it 0xFF, in
            // its high byte a character beyond one byte, read as '?'.
            const size_t index = (at - value) / 2;
            const bool lowByte = (at - value) % 2 == 0;
            std::string expected = "1.2.3.4";
            if (lowByte && byte == 0x00) {
                expected.resize(index);
            } else {
                const char changed = lowByte ? '\xFF' : '?';
                if (index < expected.size()) expected[index] = changed;
                else expected += changed;
            }
            EXPECT_EQ(answer, expected) << trace;
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(refused, 0);
}

TEST(VersionInfoTest, TheComponentNamesTheFileInItsErrorAndAnswersItsOwnVersion) {
    testing::TTempDrive drive;
    const std::vector<uint8_t> image = testing::BuildPeImageWithVersion("6.2.0.14");
    drive.WriteFile("PelUtil.exe", std::string(image.begin(), image.end()));
    drive.WriteFile("notes.txt", "hello");

    TStVersionInfo info("1.3.3.0");
    EXPECT_EQ(info.FileVersion(), "1.3.3.0");
    info.SetFileName(drive.Path("PelUtil.exe"));
    EXPECT_EQ(info.FileVersion(), "6.2.0.14");
    for (const char* name : {"notes.txt", "missing.exe"}) {
        info.SetFileName(drive.Path(name));
        try {
            info.FileVersion();
            ADD_FAILURE() << name;
        } catch (const EVersionInfoError& e) {
            EXPECT_NE(std::string(e.what()).find(drive.Path(name)), std::string::npos) << e.what();
        }
    }

    // Seed images for the reader's fuzz target, on request.
    if (const char* seeds = std::getenv("TAVZIP_PE_SEED_DIR")) {
        std::ofstream(std::string(seeds) + "/plain.exe", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        TPeVersionSpec spec;
        spec.Pe32Plus = true;
        spec.Tables.push_back({"040904B0", {{"CompanyName", "x"}, {"FileVersion", "2.0"}}});
        spec.Tables.push_back({"040704B0", {{"FileVersion", "3.0"}}});
        spec.Translations = {0x04B00407, 0x04B00409};
        const std::vector<uint8_t> wide = BuildPeImage(spec);
        std::ofstream(std::string(seeds) + "/two_tables.exe", std::ios::binary)
            .write(reinterpret_cast<const char*>(wide.data()), static_cast<std::streamsize>(wide.size()));
    }
}

}  // namespace
}  // namespace tavzip
