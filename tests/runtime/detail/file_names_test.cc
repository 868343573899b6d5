#include "runtime/detail/file_names.h"

#include <gtest/gtest.h>

#include "tests/support/file_fixture.h"

namespace pw {
namespace {

// The current drive is C: with current directory C:\GAMES; A: exists at its root; no other
// drive exists.
class FileNames : public testing::FileTest {
  protected:
    FileNames() {
        disk->add_drive('A');
        disk->set_current('C', "GAMES");
    }

    // A row: the name given, and the normalized name or the code raised.
    void expect_name(const std::string& given, const std::string& expected) {
        SCOPED_TRACE("name " + given);
        NormalizedName normalized;
        int code = testing::raised_code([&] { normalized = normalize_file_name(given, *disk); });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(normalized.text, expected);
        EXPECT_FALSE(normalized.device);
    }
    void expect_refused(const std::string& given, int expected_code) {
        SCOPED_TRACE("name " + given);
        EXPECT_RAISES(expected_code, normalize_file_name(given, *disk));
    }
};

TEST_F(FileNames, DriveDirectoryAndCapitals) {
    expect_name("pwtemp.bat", "C:\\GAMES\\PWTEMP.BAT");
    expect_name("a:/autoexec.bat", "A:/AUTOEXEC.BAT");
    expect_name("a:pw.bat", "A:\\PW.BAT");  // A:'s current directory is its root
    expect_name("C:\\Autoexec.Bat", "C:\\AUTOEXEC.BAT");
    expect_name("q:\\pw.bat", "Q:\\PW.BAT");         // absolute: the open finds no drive
    expect_name("\\dir/File", "C:\\DIR/FILE");       // each separator stays as written
    expect_name("\x84.txt", "C:\\GAMES\\\x84.TXT");  // only a to z become capitals
}

TEST_F(FileNames, RootAsCurrentDirectory) {
    disk->set_current('C', "");
    expect_name("pwtemp.bat", "C:\\PWTEMP.BAT");
}

TEST_F(FileNames, DotComponents) {
    expect_name("c:/a/../b.txt", "C:/B.TXT");
    expect_name("..\\x.bat", "C:\\X.BAT");  // removes GAMES of the current directory
    expect_name(".\\x", "C:\\GAMES\\X");
    expect_name("c:\\a\\.\\b\\..\\c", "C:\\A\\C");
    expect_refused("c:\\..\\x", error::bad_file_name);  // nothing before it to remove
    expect_refused("c:\\...\\x", error::bad_file_name);
    expect_refused("c:\\.x", error::bad_file_name);
    expect_refused("c:\\a\\\\b", error::bad_file_name);  // an empty component
    expect_refused("c:", error::bad_file_name);          // a directory alone names no file
}

TEST_F(FileNames, EightDotThreeComponents) {
    expect_name("ABCDEFGHI", "C:\\GAMES\\ABCDEFGH.I");  // the 9th character starts the extension
    expect_name("abcdefghijklm", "C:\\GAMES\\ABCDEFGH.IJK");
    expect_name("readme.text", "C:\\GAMES\\README.TEX");
    expect_name("c:\\longdirname\\f", "C:\\LONGDIRN.AME\\F");
    expect_name("name.", "C:\\GAMES\\NAME");                 // an empty extension is no extension
    expect_refused("ABCDEFGHIJ.TXT", error::bad_file_name);  // ABCDEFGH.IJ, then a 2nd dot
    expect_refused("a.b.c", error::bad_file_name);
}

TEST_F(FileNames, RefusedCharacters) {
    for (std::string bad : {"a\"b", "a+b", "a,b", "ab:c", "a;b", "a<b", "a=b", "a>b", "a[b", "a]b",
                            "a|b", "a*", "a?b", "a\x01", "a\x1F"})
        expect_refused(bad, error::bad_file_name);
    expect_refused(std::string("a\0b", 3), error::bad_file_name);
    expect_refused("toolongext.a+b", error::bad_file_name);  // also among dropped characters
}

TEST_F(FileNames, OnlyCodesBelowTheBlankAreControls) {
    expect_name("my file.t x", "C:\\GAMES\\MY FILE.T X");
    expect_name(" lead", "C:\\GAMES\\ LEAD");
    expect_name("c:\\a dir\\x", "C:\\A DIR\\X");
    expect_name("a\x7F", "C:\\GAMES\\A\x7F");
}

TEST_F(FileNames, EmptyNameAndMissingDrive) {
    expect_refused("", error::bad_file_name_or_number);
    expect_refused("q:pw.bat", error::device_unavailable);  // relative on no drive
    disk->set_current('Q', "");                             // Q: is current but does not exist
    expect_refused("pw.bat", error::device_unavailable);
}

TEST_F(FileNames, LengthLimit) {
    std::string thirteen_directories;
    for (int i = 0; i < 13; ++i) thirteen_directories += "\\ABCDEFGH";
    // "C:" 2 + 13 × 9 = 119, then 10 or 11 more
    expect_name("c:" + thirteen_directories + "\\ABCDEFG.T",
                "C:" + thirteen_directories + "\\ABCDEFG.T");                            // 129
    expect_refused("c:" + thirteen_directories + "\\ABCDEFGH.T", error::bad_file_name);  // 130
    // the limit counts the name as normalized: a long extension is cut first
    expect_name("c:" + thirteen_directories + "\\ABCDE.TTTTTT",
                "C:" + thirteen_directories + "\\ABCDE.TTT");  // 2 + 117 + 10 = 129; 131 as given
}

TEST_F(FileNames, DeviceNames) {
    for (std::string device :
         {"KYBD:", "scrn:", "Cons:", "COM1:", "com2:x", "LPT1:", "LPT2:", "lpt3:", "PIPE:name"}) {
        SCOPED_TRACE(device);
        NormalizedName normalized = normalize_file_name(device, *disk);
        EXPECT_TRUE(normalized.device);
        EXPECT_EQ(normalized.text.size(), 5u);
    }
    expect_name("scrnx", "C:\\GAMES\\SCRNX");
    expect_refused("COM3:", error::bad_file_name);  // no device: a colon in the name
}

}  // namespace
}  // namespace pw
