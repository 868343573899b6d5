/*
 * Joins a program's own description with the constant host texts here into what --help and
 * --version show. Both functions return a new string and print nothing. Compilation stops at the
 * #error unless the build defines PW_PACKAGE_VERSION, which version_text puts into its line as a
 * string.
 */
#include "host/usage.h"

#ifndef PW_PACKAGE_VERSION
#error "PW_PACKAGE_VERSION, the package's version, comes from the build (packaging/)"
#endif

namespace host {

namespace {
constexpr std::string_view host_options =
    "Only as the one and only argument, --help shows this text and --version the\n"
    "version; any other argument is part of the command tail.\n";

constexpr std::string_view host_settings =
    "Host settings (environment variables; an empty one counts as unset):\n"
    "  PW_CARD           what answers at the I/O ports: unset or host, the real ports\n"
    "                    through /dev/port (root or CAP_SYS_RAWIO); sim, sim:N1,...,\n"
    "                    sim@202: the simulated card; none: no card\n"
    "  PW_PORT_LOG       a file that every port access is appended to\n"
    "  PW_DRIVE_A ... Z  the host directory of a DOS drive (C: is the working\n"
    "                    directory)\n"
    "  PW_CWD            the current DOS drive and directory (C:\\)\n"
    "  PW_SCREEN         headless: a virtual display instead of the terminal\n"
    "  PW_SCREEN_SIZE    COLSxROWS of a virtual display (80x25)\n"
    "  PW_SCREEN_CURSOR  ROW,COL where the cursor of a virtual display starts (1,1)\n"
    "  PW_SCREEN_DUMP    a file that the display is written to at the end\n"
    "  PW_OUTPUT         cp437 or utf-8: the text of a redirected standard output\n"
    "  PW_DOS_VERSION    M.NN, the DOS version reported (5.00)\n"
    "The exit status is 0 whatever the run came to, 255 for a setting that cannot be\n"
    "used.\n";
}  // namespace

// The description and the host texts bring their own line ends, so a description without a final
// newline would run into the host options. The single newline before the settings and the one
// before "Manual" make the empty lines between the parts. For pwtune the first line is "Usage:
// pwtune [SETTING]".
std::string usage_text(const ProgramDescription& program) {
    std::string text = "Usage: ";
    text += program.command;
    text += ' ';
    text += program.synopsis;
    text += '\n';
    text += program.description;
    text += host_options;
    text += '\n';
    text += host_settings;
    text += "\nManual: man ";
    text += program.command;
    text += '\n';
    return text;
}

std::string version_text(const ProgramDescription& program) {
    // The conversion to std::string comes first because a string_view cannot be added to a string
    // literal.
    return std::string(program.command) + " " + PW_PACKAGE_VERSION + "\n";
}

}  // namespace host
