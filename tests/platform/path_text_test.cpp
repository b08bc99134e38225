/*
 * FolderOf returns the path up to and including its last backslash or, failing that, the colon of
 * a drive prefix. A path with neither gives an empty string; a forward slash does not count as a
 * separator.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace tavzip {
namespace {

TEST(PathText, FolderOfKeepsEverythingUpToTheLastSeparator) {
    struct Case {
        std::string path, folder;
    };
    const Case cases[] = {
        {"C:\\Pelmark\\Backup\\CAT.DBF", "C:\\Pelmark\\Backup\\"},
        {"C:\\tavzip.exe", "C:\\"},
        {"D:x.zip", "D:"},
        {"C:\\Pelmark\\", "C:\\Pelmark\\"},
        {"\\\\server\\share\\a.zip", "\\\\server\\share\\"},
        {"a/b.zip", ""},  // "/" is no separator of drive paths
        {"CAT.DBF", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace tavzip
