// The version resource of each program, read back as Explorer reads it
// (Properties, Details). The programs are those beside this test, or those
// in the folder QUILLON_PROGRAMS_DIR names (an unpacked release).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/win/processes.h"

namespace {

// A non-empty QUILLON_PROGRAMS_DIR takes precedence; otherwise the program is looked up beside the
// test.
std::string ProgramPath(const char* name)
{
    const char* folder = std::getenv("QUILLON_PROGRAMS_DIR");
    return folder && *folder ? std::string(folder) + "\\" + name : Beside(name);
}

struct VersionCase {
    const char* file;
    WORD language; // of the string block and the translation
    const char* description_start;
};

TEST(VersionResource, EveryProgramNamesItsVersion)
{
    const VersionCase cases[] = {
        {"Quillon.exe", 0x0411, "Quillon, "}, // Japanese, as the menu and strings are
        {"ridava-host.exe", 0x0409, "ridava-host, "},
        {"ridava-dump.exe", 0x0409, "ridava-dump, "},
    };
    unsigned major = 0, minor = 0, patch = 0;
    // QUILLON_VERSION must have three numeric parts, or every later comparison would be
    // meaningless.
    ASSERT_EQ(std::sscanf(QUILLON_VERSION, "%u.%u.%u", &major, &minor, &patch), 3) << QUILLON_VERSION;
    for (const VersionCase& c : cases) {
        const std::string path = ProgramPath(c.file);
        DWORD ignored = 0;
        // A size of 0 means the file has no version resource or could not be read.
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << c.file << ": no version resource in " << path;
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data())) << c.file;

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        // The root query "\\" yields the VS_FIXEDFILEINFO block.
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) << c.file;
        // Version 1.2.3 must appear as MS 0x00010002 and LS 0x00030000, so the fourth part is
        // always 0.
        EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor) << c.file;
        EXPECT_EQ(fixed->dwFileVersionLS, patch << 16) << c.file;
        EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor) << c.file;
        EXPECT_EQ(fixed->dwProductVersionLS, patch << 16) << c.file;

        WORD* translation = nullptr;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                   &length))
            << c.file;
        // Translation holds pairs of WORDs, language then code page; 4 bytes is one pair.
        ASSERT_GE(length, 4u) << c.file;
        EXPECT_EQ(translation[0], c.language) << c.file;
        // Code page 1200 is UTF-16.
        EXPECT_EQ(translation[1], 1200) << c.file << ": Unicode strings";

        char block[64];
        // For 0x0411 and 1200 (0x04b0) this builds "\\StringFileInfo\\041104b0\\"; the key name is
        // appended to it below.
        std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
        const struct {
            const char* key;
            std::string expected; // the whole value, or its start for the description
        } strings[] = {
            {"FileVersion", QUILLON_VERSION},
            {"ProductVersion", QUILLON_VERSION},
            {"ProductName", "Quillon"},
            {"OriginalFilename", c.file},
            {"LegalCopyright", "Copyright (c) 2026 the Quillon authors. MIT licence."},
            {"FileDescription", c.description_start},
        };
        for (const auto& s : strings) {
            char* value = nullptr;
            const std::string query = block + std::string(s.key);
            ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
                << c.file << ": no " << query;
            const std::string got(value);
            // FileDescription is checked only for its "name, " prefix, via rfind at position 0;
            // every other value must match exactly.
            if (std::string(s.key) == "FileDescription")
                EXPECT_EQ(got.rfind(s.expected, 0), 0u) << c.file << ": " << s.key << " is \"" << got << "\"";
            else
                EXPECT_EQ(got, s.expected) << c.file << ": " << s.key;
        }
    }
}

} // namespace
