#include "deploy/options.h"

#include <charconv>
#include <string_view>

namespace deploy {

namespace {
constexpr int highest_forced_setting = 31;
constexpr int mode_150k_setting = 150;

// A decimal number without sign or blanks.
std::optional<int> number(std::string_view text) {
    int value = 0;
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos)
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

struct Parser {
    const std::vector<std::string>& arguments;
    Options options;
    std::vector<std::string> operands;
    std::size_t at = 0;

    // The value of an option: after its `=`, or the next argument.
    std::optional<std::string> value(std::optional<std::string> attached) {
        if (attached) return attached;
        if (at + 1 >= arguments.size()) return std::nullopt;
        return arguments[++at];
    }

    std::optional<UsageError> take(std::string_view option, std::optional<std::string> attached) {
        auto needs_value = [&](std::string& into) -> std::optional<UsageError> {
            auto given = value(attached);
            if (!given) return UsageError{std::string(option) + " needs a value"};
            into = *given;
            return std::nullopt;
        };
        auto takes_none = [&]() -> std::optional<UsageError> {
            if (attached) return UsageError{std::string(option) + " takes no value"};
            return std::nullopt;
        };
        if (option == "--help") {
            options.action = Options::Action::help;
            return takes_none();
        }
        if (option == "--version") {
            options.action = Options::Action::version;
            return takes_none();
        }
        if (option == "-y" || option == "--yes") {
            options.yes = true;
            return takes_none();
        }
        if (option == "-n" || option == "--check") {
            options.check_only = true;
            return takes_none();
        }
        if (option == "-d" || option == "--directory") return needs_value(options.boot_directory);
        if (option == "--program") {
            if (auto problem = needs_value(options.program)) return problem;
            if (options.program.empty()) return UsageError{"--program needs a file"};
            return std::nullopt;
        }
        if (option == "-p" || option == "--partition") {
            std::string text;
            if (auto problem = needs_value(text)) return problem;
            auto partition = number(text);
            if (!partition || *partition < 1 || *partition > 4)
                return UsageError{"--partition takes 1 to 4, not '" + text + "'"};
            options.partition = *partition;
            return std::nullopt;
        }
        return UsageError{"unknown option " + std::string(option)};
    }

    std::optional<UsageError> run() {
        bool options_end = false;
        for (at = 0; at < arguments.size(); ++at) {
            const std::string& argument = arguments[at];
            if (options_end || argument.size() < 2 || argument[0] != '-') {
                operands.push_back(argument);
                continue;
            }
            if (argument == "--") {
                options_end = true;
                continue;
            }
            std::optional<std::string> attached;
            std::string option = argument;
            if (argument.rfind("--", 0) == 0) {
                if (std::size_t equals = argument.find('='); equals != std::string::npos) {
                    option = argument.substr(0, equals);
                    attached = argument.substr(equals + 1);
                }
            } else if (argument.size() > 2) {
                option = argument.substr(0, 2);  // -p2, -dBOOT
                attached = argument.substr(2);
            }
            if (auto problem = take(option, attached)) return problem;
        }
        if (options.action != Options::Action::deploy) return std::nullopt;
        if (operands.empty()) return UsageError{"no MEDIUM: name a directory or a disk image"};
        if (operands.size() > 2) return UsageError{"too many arguments: " + operands[2]};
        options.medium = operands[0];
        if (operands.size() == 2) {
            auto setting = number(operands[1]);
            if (!setting || (*setting > highest_forced_setting && *setting != mode_150k_setting))
                return UsageError{"SETTING is 0 to 31 or 150, not '" + operands[1] + "'"};
            options.setting = setting;
        }
        return std::nullopt;
    }
};
}  // namespace

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& arguments) {
    Parser parser{arguments, {}, {}};
    if (auto problem = parser.run()) return *problem;
    return parser.options;
}

std::string programmer_command(std::optional<int> setting) {
    return setting ? "PWTUNE " + std::to_string(*setting) : "PWTUNE";
}

std::string usage_text() {
    return "Usage: pwdeploy [OPTIONS] MEDIUM [SETTING]\n"
           "Finishes the installation of the card's programmer on a DOS boot disk: runs\n"
           "pwboot on MEDIUM's boot directory (its screens and its Y or N are yours),\n"
           "checks the PWTEMP.BAT it writes against AUTOEXEC.BAT, keeps the old boot file\n"
           "as AUTOEXEC.001 (.002, ...) and puts the new one in its place, whole.\n"
           "\n"
           "  MEDIUM   a directory (a mounted DOS partition, an emulator's C: drive), or a\n"
           "           disk image or block device, read and written through mtools\n"
           "  SETTING  the card setting of the programmer command, 0 to 31 or 150;\n"
           "           without one, PWTUNE alone (the card's setting measured at boot)\n"
           "\n"
           "Options:\n"
           "  -d, --directory=DIR  the boot directory on the medium (its root unless given)\n"
           "  -p, --partition=N    the image's primary partition N, 1 to 4 (else the first\n"
           "                       FAT one, or the whole image when it has no partitions)\n"
           "      --program=FILE   copy FILE (PWTUNE.EXE from the card's diskette) into the\n"
           "                       boot directory as PWTUNE.EXE\n"
           "  -n, --check          show what would change; install nothing\n"
           "  -y, --yes            install without asking when a line that mentions PWTUNE\n"
           "                       and does not run it changes, or there is no boot file\n"
           "      --help           show this text\n"
           "      --version        show the version\n"
           "\n"
           "pwboot gets pwdeploy's environment, its host settings (PW_SCREEN=headless,\n"
           "PW_SCREEN_SIZE, ...) included, and its standard input; for a script:\n"
           "  printf yy | PW_SCREEN=headless pwdeploy --yes disk.img 5\n"
           "Exit status: 0 installed (or nothing to change), 1 cancelled or stopped by a\n"
           "check, 2 failed; a failure is one line on standard error: cause and fix.\n"
           "\n"
           "Manual: man pwdeploy\n";
}

}  // namespace deploy
