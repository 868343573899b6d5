#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "deploy/deploy.h"
#include "deploy/failure.h"
#include "deploy/signals.h"
#include "host/usage.h"

namespace {
constexpr host::ProgramDescription program{
    .command = "pwdeploy", .synopsis = "[OPTIONS] MEDIUM [SETTING]", .description = {}};

// One line on standard error.
void say(const std::string& line) {
    if (!line.empty()) std::cerr << "pwdeploy: " << line << "\n" << std::flush;
}

int run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = deploy::parse_options(arguments);
    if (const auto* problem = std::get_if<deploy::UsageError>(&parsed)) {
        say(problem->problem + " (pwdeploy --help shows the usage)");
        return deploy::failed_status;
    }
    const auto& options = std::get<deploy::Options>(parsed);
    if (options.action == deploy::Options::Action::help) {
        std::cout << deploy::usage_text() << std::flush;
        return 0;
    }
    if (options.action == deploy::Options::Action::version) {
        std::cout << host::version_text(program) << std::flush;
        return 0;
    }
    deploy::signals::hold();
    int signal = 0;
    int status = deploy::failed_status;
    try {
        status = deploy::deploy(options);
    } catch (const deploy::Failure& failure) {
        say(failure.what());
        status = failure.status();
    } catch (const deploy::Interrupted& interrupted) {
        say("ended by " + deploy::signals::name_of(interrupted.signal) + ": " + interrupted.state);
        signal = interrupted.signal;
    } catch (const std::bad_alloc&) {
        say("out of memory: nothing was installed");
    }
    std::cout << std::flush;
    if (signal != 0) deploy::signals::end_by(signal);
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (...) {  // memory ran out before the run, or while its line was made
        return deploy::failed_status;
    }
}
