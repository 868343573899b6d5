#include "host/files/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

struct PlainRow {
    std::string name;
    bool plain;
};

TEST(PlainDosName, EightThenThreeOfTheAllowedCharacters) {
    const PlainRow rows[] = {
        {"GAMES", true},      {"ABCDEFGH", true},      // 8
        {"ABCDEFGHI", false}, {"ABCDEFGH.TXT", true},  // 9; 8.3
        {"A.TEXT", false},    {"A.B.C", false},        // 4 after the dot; a second dot
        {"A.", false},        {".A", false},           // an empty extension or base
        {"", false},          {"games", true},         // case is no matter of the rule
        {"A+B", false},       {"A*", false},           // refused characters
        {"A\x1F", false},     {"A\x81", true},         // a control; code page 437 letters pass
    };
    for (const PlainRow& row : rows) EXPECT_EQ(is_plain_dos_name(row.name), row.plain) << row.name;
}

struct DriveRow {
    std::string name;
    bool begins_with_drive;
    int drive;
};

TEST(DriveOfName, TheLetterBeforeTheColon) {
    const DriveRow rows[] = {
        {"C:\\GAMES", true, 2}, {"a:", true, 0}, {"z:X", true, 25},
        {"1:\\X", true, -1},  // a colon in second place, but no letter before it
        {"C", false, -1},       {"", false, -1}, {"\\C:", false, -1},
    };
    for (const DriveRow& row : rows) {
        EXPECT_EQ(begins_with_drive(row.name), row.begins_with_drive) << row.name;
        EXPECT_EQ(drive_of(row.name), row.drive) << row.name;
    }
}

}  // namespace
}  // namespace host
