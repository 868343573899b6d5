/*
 * Carries out one deployment, from the options to the replaced boot file. Deployment::run reads
 * the program and the boot file, lets pwboot make its result, checks that result and gets the
 * user's consent before install writes to the boot file. The steps share their findings through
 * the struct's members, so each depends on those before it having run. Writing goes in the order
 * backup, PWTUNE.EXE, boot file, which keeps the old boot file in force until the last step. A
 * step that cannot go on throws, with a message that tells what state the medium is in, and deploy
 * lets that pass to its caller.
 */
#include "deploy/deploy.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "deploy/boot_check.h"
#include "deploy/change_list.h"
#include "deploy/child_process.h"
#include "deploy/directory_medium.h"
#include "deploy/dos_text.h"
#include "deploy/failure.h"
#include "deploy/image_medium.h"
#include "deploy/medium_names.h"
#include "deploy/report_codes.h"
#include "deploy/screen_dump.h"
#include "deploy/signals.h"
#include "host/system_calls.h"

#ifndef PW_INSTALL_BINDIR
#error "PW_INSTALL_BINDIR, where the package installs its programs, comes from the build"
#endif

namespace deploy {

namespace {
constexpr std::size_t read_chunk = 65536;
constexpr int backup_attempts = 8;
constexpr std::string_view screen_dump_name = "screen.txt";

// A directory of pwdeploy's own (0700) for the screen dump and, for an image, the copies that
// pwboot works on; removed at the end.
class PrivateDirectory {
  public:
    PrivateDirectory() {
        // A relative TMPDIR is passed over: "work" leads to /tmp/pwdeploy-XXXXXX, "/work" to
        // /work/pwdeploy-XXXXXX. mkdtemp then writes the real name over the X's, in `pattern`
        // itself.
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            (base && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/pwdeploy-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw Failure("cannot make a temporary directory in " +
                          pattern.substr(0, pattern.rfind('/')) + ": " + std::strerror(errno) +
                          " (TMPDIR chooses another)");
        path_ = pattern;
    }
    ~PrivateDirectory() {
        // The destructor also runs while an exception is on its way, where a second one would end
        // the program; so a failed removal is ignored.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Throws the bare system error, since it knows no file name: read_program makes a message of it,
// and run_pwboot treats it like a missing dump.
std::string read_whole(int fd) {
    std::string bytes, chunk(read_chunk, '\0');
    for (ssize_t got; (got = host::sys::read(fd, chunk.data(), chunk.size())) != 0;) {
        if (got < 0) throw std::system_error(errno, std::generic_category());
        bytes.append(chunk, 0, static_cast<std::size_t>(got));
    }
    return bytes;
}

// The pwboot beside pwdeploy's own program, else the one of the install.
std::string find_pwboot() {
    std::error_code error;
    // The link gives the path of the running program itself, however it was started, so a pwboot
    // from the same build is preferred to the installed one.
    std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        std::string beside = (own.parent_path() / "pwboot").string();
        if (::access(beside.c_str(), X_OK) == 0) return beside;
    }
    std::string installed = std::string(PW_INSTALL_BINDIR) + "/pwboot";
    if (::access(installed.c_str(), X_OK) == 0) return installed;
    throw Failure("pwboot is neither beside pwdeploy nor in " + std::string(PW_INSTALL_BINDIR) +
                  ": install the package again");
}

bool is_directory(const std::string& path) {
    struct stat status;
    // stat follows symbolic links, so a link to a directory is taken as a directory.
    if (::stat(path.c_str(), &status) != 0)
        throw Failure("cannot find " + path + ": " + std::strerror(errno) +
                      " (MEDIUM is a directory, a disk image or a block device)");
    return S_ISDIR(status.st_mode);
}

// The program-wide state of one run, and its steps.
struct Deployment {
    // Holds a reference, so the Options must outlive the Deployment.
    explicit Deployment(const Options& given) : options(given) {}

    const Options& options;
    // Members are initialised in the order of their declaration: `options` has to stay above this
    // line.
    std::string command = programmer_command(options.setting);
    std::unique_ptr<Medium> medium;
    std::optional<PrivateDirectory> scratch;
    std::optional<FileOnMedium> boot;
    std::optional<std::string> program;  // the bytes of --program
    struct stat program_status {};
    FileOnMedium result;
    ResultCheck check;
    // Empty until a backup has been written; install loops on that.
    std::string backup;  // the name the old boot file is kept under

    int run();
    ChangeSummary summary() const {
        // The summary's command is a view into this struct's string and must not outlive it.
        return {command, !boot, boot && has_text_after_end_mark(boot->bytes)};
    }
    void read_program();
    void open_medium();
    void run_pwboot();
    void check_result_file();
    bool agreed();
    void install();
    void copy_program();
    void note_programmer_place();
    void note_leftovers();
    void take_signal(const std::string& state);
};

int Deployment::run() {
    // Comes first so that an unusable --program ends the run before pwboot bothers the user with
    // its questions.
    read_program();
    open_medium();
    note_leftovers();
    boot = medium->read_boot_file();
    // Made only now, so that a run which fails on the medium or the boot file has made no
    // directory.
    scratch.emplace();
    run_pwboot();
    check_result_file();
    // check_result_file has thrown unless the result holds the command, so equal bytes prove that
    // the boot file has it already. The comparison takes in every byte: a difference in empty
    // lines alone counts as a change.
    const bool unchanged = boot && boot->bytes == result.bytes;
    if (!unchanged)
        std::cout << describe_changes(
            check, summary(), medium->shown(boot ? boot->name : std::string(boot_file_name)));
    if (!unchanged && !agreed()) return stopped_status;
    // Stands after agreed(), so that --check also ends differently when consent is lacking.
    if (options.check_only) {
        std::cout << "Nothing was installed (--check).\n";
        return installed_status;
    }
    if (unchanged) {
        std::cout << "The boot file already holds " << command << ": it stays as it is.\n";
        take_signal("nothing was changed");
        // --program is honoured even when the boot file needs no change; no backup is made, as the
        // boot file is not written.
        copy_program();
        medium->remove_result();
    } else {
        install();
    }
    note_programmer_place();
    return installed_status;
}

void Deployment::read_program() {
    if (options.program.empty()) return;
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
    // keeps a terminal from becoming the controlling one; the test below then refuses both. The
    // status is taken from the open descriptor, so it belongs to the very file whose bytes are
    // read.
    host::Descriptor file(
        host::sys::open(options.program.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() || host::sys::fstat(file.get(), &program_status) != 0)
        throw Failure("cannot read " + options.program + ": " + explain_system_error(errno));
    if (!S_ISREG(program_status.st_mode))
        throw Failure(options.program +
                      " is not a file: give --program the PWTUNE.EXE of the "
                      "card's diskette");
    try {
        program = read_whole(file.get());
    } catch (const std::system_error& error) {
        throw Failure("cannot read " + options.program + ": " +
                      explain_system_error(error.code().value()));
    }
}

void Deployment::open_medium() {
    if (is_directory(options.medium)) {
        if (options.partition != 0)
            throw Failure(options.medium + " is a directory: --partition is for disk images");
        medium = open_directory_medium(options.medium, options.boot_directory);
    } else {
        medium = open_image_medium(
            {options.medium, options.boot_directory, options.partition, !options.check_only});
    }
}

void Deployment::run_pwboot() {
    const std::string dump = scratch->path() + "/" + std::string(screen_dump_name);
    PwbootDrive drive = medium->pwboot_drive(scratch->path(), boot);
    ChildProgram pwboot{{find_pwboot(), "C:"}, {}, {}, true};
    // `command` was made from the same setting, and check_result_file looks for it in PWTEMP.BAT:
    // the two must stay in step.
    if (options.setting) pwboot.arguments.push_back(std::to_string(*options.setting));
    // The three names are removed before they are added, or the user's own values would stand
    // first in the environment, where getenv finds them.
    pwboot.environment = environment_with(
        {"PW_DRIVE_C", "PW_CWD", "PW_SCREEN_DUMP"},
        {"PW_DRIVE_C=" + drive.directory, "PW_CWD=C:\\", "PW_SCREEN_DUMP=" + dump});
    if (drive.descriptor >= 0)
        pwboot.descriptors.emplace_back(drive.descriptor, pwboot_drive_descriptor);
    // pwboot prints to a standard output that is no terminal (or a dumb one), and its dump then
    // stays blank: what it prints tells how it ended.
    const char* screen = std::getenv("PW_SCREEN");
    const char* term = std::getenv("TERM");
    const bool headless = screen && std::string_view(screen) == "headless";
    const bool terminal =
        ::isatty(STDOUT_FILENO) && term && term[0] != '\0' && std::string_view(term) != "dumb";
    // On a terminal with TERM=dumb the output is relayed, and so it is when it goes to a file;
    // with PW_SCREEN=headless it is not, whatever the terminal.
    pwboot.relay_output = !headless && !terminal;
    // pwboot writes to the same standard output past this stream's buffer; text still held here
    // would show up after its screen.
    std::cout << std::flush;
    ChildOutcome ran = run_child(pwboot);
    if (ran.start_error != 0)
        throw Failure("cannot start " + pwboot.arguments[0] + ": " +
                      explain_system_error(ran.start_error));
    // pwboot leaves the cursor behind its last prompt.
    if (!headless) std::cout << "\n";
    // Tested before the status: a signal handed on may well have ended pwboot, and 130, say, would
    // then be reported as a failure of pwboot instead of an interruption.
    if (ran.signal != 0) throw Interrupted{ran.signal, "nothing was installed"};
    // Must come before the test for more than 128, which would take 255 for an end by signal 127.
    if (ran.status == 255)  // a host setting refused: pwboot's own line says which
        throw Failure("", failed_status);
    if (ran.status > 128)
        throw Failure("pwboot was ended by " + signals::name_of(ran.status - 128) +
                      ": nothing was installed");
    std::optional<Screen> last;
    {
        host::Descriptor file(host::sys::open(dump.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.valid()) {
            try {
                last = parse_screen_dump(read_whole(file.get()));
            } catch (const std::system_error&) {
            }
        }
    }
    if (!last) throw Failure("pwboot left no screen dump to tell how it ended: run pwdeploy again");
    // The printed text decides only when it was relayed and the dump is blank; otherwise the dump
    // does.
    const Ending ending = shows_anything(*last) || !pwboot.relay_output
                              ? ending_of(*last)
                              : ending_of_printed(ran.output);
    const ReportContext context{medium->where(), last->columns,
                                static_cast<int>(last->rows.size())};
    // Completion is the one ending that returns. The others throw, so the steps after this one can
    // count on pwboot having finished its work.
    switch (ending.kind) {
        case Ending::Kind::completion:
            return;
        case Ending::Kind::cancellation:
            throw stop("cancelled (N): nothing was changed");
        case Ending::Kind::usage:
            throw Failure("pwboot showed its usage: it got no command tail");
        case Ending::Kind::short_report:
        case Ending::Kind::long_report:
            throw Failure("pwboot stopped with error " + std::to_string(ending.code) + ": " +
                          explain_error(ending.code, context) + "; nothing was installed");
        case Ending::Kind::other:
            // The screen's size is offered as the reason only when no known ending fits.
            if (screen_too_small(context))
                throw Failure(explain_error(5, context) + "; nothing was installed");
            throw Failure("pwboot ended on a screen that pwdeploy does not know (" +
                          shown_line(ending.line) + "): nothing was installed");
    }
}

void Deployment::check_result_file() {
    // These bytes are kept and are the ones install writes, so what gets installed is exactly what
    // was checked here.
    result = medium->read_result();
    check = check_result(boot ? std::optional<std::string_view>(boot->bytes) : std::nullopt,
                         result.bytes, command);
    const std::string shown = "PWTEMP.BAT";
    switch (check.verdict) {
        case ResultCheck::Verdict::fit:
            return;
        case ResultCheck::Verdict::line_missing:
            throw stop(shown + " lacks line " + std::to_string(check.line_number) +
                       " of the boot file (" + shown_line(check.line) +
                       "): pwboot's result is not whole; nothing was installed");
        case ResultCheck::Verdict::line_extra:
            throw stop(shown + " holds a line that the boot file has not (line " +
                       std::to_string(check.line_number) + ": " + shown_line(check.line) +
                       "): nothing was installed");
        case ResultCheck::Verdict::no_command:
            throw stop(shown + " lacks " + command + ": nothing was installed");
    }
}

// Whether the changes may be made: at once when none needs the user's consent, else when
// --yes gives it or the user gives it on the terminal.
bool Deployment::agreed() {
    if (!needs_consent(check, summary()) || options.yes) return true;
    // With --check nobody is asked, since an answer would change nothing.
    if (options.check_only)
        throw stop(
            "the changes marked ! need your consent, on the terminal or by --yes; "
            "nothing was installed (--check)");
    // Text from a pipe or file is not taken as consent; that is what --yes is for.
    if (!::isatty(STDIN_FILENO))
        throw stop(
            "the changes marked ! need your consent: run pwdeploy on a terminal, or with "
            "--yes to make them");
    std::cout << "Make the changes marked ! ? [y/N] " << std::flush;
    std::string answer;
    for (;;) {
        // Waiting here instead of in read lets a held signal end the question. Reading byte by
        // byte leaves what follows the line end to whoever reads next.
        if (std::optional<int> signal = signals::wait_readable(STDIN_FILENO))
            throw Interrupted{*signal, "nothing was changed"};
        char c = 0;
        ssize_t got = host::sys::read(STDIN_FILENO, &c, 1);
        // The end of input closes the answer like a line end, and what was typed before it still
        // counts; with nothing typed the answer is no.
        if (got <= 0 || c == '\n') break;
        answer.push_back(c);
    }
    // The first character after blanks decides: "  Yes" agrees, "ok, y" does not.
    std::size_t first = answer.find_first_not_of(" \t");
    if (first != std::string::npos && (answer[first] == 'y' || answer[first] == 'Y')) return true;
    std::cout << "Nothing was changed.\n";
    return false;
}

// Stops at this point, between two steps, for a signal that has come.
void Deployment::take_signal(const std::string& state) {
    if (int signal = signals::take_pending()) throw Interrupted{signal, state};
}

void Deployment::install() {
    const std::string boot_name = boot ? boot->name : std::string(boot_file_name);
    const std::string untouched = "nothing was changed";
    take_signal(untouched);
    if (boot) {
        // Another program may take the chosen name before add_file gets to it; backup then stays
        // empty, and the next round looks at the names afresh. Attempts run from 0 to 7, and the
        // eighth miss gives up.
        for (int attempt = 0; backup.empty(); ++attempt) {
            std::optional<std::string> name = backup_name(medium->names(), boot->name);
            if (!name)
                throw Failure("no backup name is left in " + medium->where() + " (" + boot->name +
                              ".999 is taken): remove old backups; " + untouched);
            try {
                if (medium->add_file(*name, boot->bytes, medium->boot_file_status()))
                    backup = *name;
            } catch (const Failure& failure) {
                throw Failure(std::string(failure.what()) + "; " + boot_name + " is unchanged");
            }
            if (backup.empty() && attempt + 1 == backup_attempts)
                throw Failure("every backup name was taken meanwhile in " + medium->where() +
                              ": run pwdeploy again; " + untouched);
        }
    }
    // What the medium holds from here on, until the boot file is replaced.
    const std::string old_state =
        boot ? boot_name + " is unchanged, and kept also as " + backup : untouched;
    // The program goes before the boot file, so that the new command does not stand in a boot file
    // whose PWTUNE.EXE failed to arrive. Signals are taken up before each of the two writes and no
    // longer after the second, when the install is done.
    try {
        take_signal(old_state);
        copy_program();
        take_signal(old_state);
        // Time has passed since run() read the boot file, with pwboot and perhaps the question
        // waiting for the user. The check stands right before the write to keep the gap short in
        // which another's edit could be overwritten.
        medium->check_unchanged(boot);
        medium->replace_file(boot_name, result.bytes, medium->boot_file_status());
    } catch (const NotOnMedium& failure) {
        throw Failure(std::string(failure.what()) + "; " + boot_name +
                      " holds the new file, which may not be on the medium yet" +
                      (boot ? " (the old one is kept as " + backup + ")" : std::string()));
    } catch (const Uncertain& failure) {
        throw Failure(std::string(failure.what()) + "; " + boot_name +
                      " holds the old file or the new one, whole" +
                      (boot ? " (the old one is kept also as " + backup + ")" : std::string()));
    } catch (const Failure& failure) {
        // Covers failures that leave the boot file as it was; the two handlers above are for those
        // after which old_state would be untrue.
        throw Failure(std::string(failure.what()) + "; " + old_state);
    }
    std::cout << "Installed: " << medium->shown(boot_name) << " holds " << command;
    if (boot) std::cout << "; the old one is kept as " << backup;
    std::cout << ".\n";
    try {
        // The boot file is in place by now, so a failure here is only told on standard error, and
        // the run still ends as installed.
        medium->remove_result();
    } catch (const Failure& failure) {
        std::cerr << "pwdeploy: " << failure.what() << " (the install is done)\n";
    }
}

void Deployment::copy_program() {
    if (!program) return;
    // A name that find_name finds on the medium is used again, so that the copy replaces that
    // file; the standard name serves when there is none.
    std::string name = find_name(medium->names(), programmer_file_name)
                           .value_or(std::string(programmer_file_name));
    try {
        medium->replace_file(name, *program, &program_status);
    } catch (const Failure& failure) {
        // Thrown anew as a plain Failure, so that install's handlers for NotOnMedium and
        // Uncertain, whose words are about the boot file, do not take it.
        throw Failure(failure.what());  // whatever became of PWTUNE.EXE, the boot file is old
    }
    std::cout << "Copied " << options.program << " to " << medium->shown(name) << ".\n";
}

// The temporary files of an install that a power cut or a kill cut short: each holds a file
// that never took its name.
void Deployment::note_leftovers() {
    // Runs before this deployment writes anything to the medium, so its own temporary files are
    // not listed. The files are named but not removed: that is left to the user.
    for (const std::string& name : medium->names())
        if (is_temporary_name(name))
            std::cout << medium->shown(name)
                      << " is left from an install that was cut short (a file that never took "
                         "its name): remove it when the boot file is as it should be.\n";
}

void Deployment::note_programmer_place() {
    // With --program the copy has been made by now. Without it a missing PWTUNE.EXE is just a
    // note, as DOS may find the program through its PATH, and the run still counts as installed.
    if (program || find_name(medium->names(), programmer_file_name)) return;
    std::cout << "PWTUNE.EXE is not in " << medium->where() << ": DOS runs " << command
              << " from there at every start (or from a directory of its PATH). Copy it from "
                 "the card's diskette there, or run pwdeploy again with --program FILE.\n";
}
}  // namespace

int deploy(const Options& options) {
    // The scratch directory goes with this object, on a normal return as well as when a step's
    // exception passes through.
    Deployment deployment(options);
    return deployment.run();
}

}  // namespace deploy
