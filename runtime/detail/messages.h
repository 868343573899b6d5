// The message table: every text that the services print on their own.
#pragma once

#include <string_view>

namespace pw::messages {

// The text of a trappable code ("Unprintable error" for one without a text of its own) or of
// a fatal failure.
std::string_view error_text(int code);

inline constexpr std::string_view in = " in ";
inline constexpr std::string_view of = " of ";
inline constexpr std::string_view line = "line ";
inline constexpr std::string_view module = "module ";
inline constexpr std::string_view at_address = " at address ";
inline constexpr std::string_view break_text = "*Break*";  // no program reads keyboard lines
inline constexpr std::string_view exit_prompt = "Hit any key to return to system";

// Start-up failures. The last three nothing raises: no start step of these services sets up
// memory of its own.
inline constexpr std::string_view requires_dos = "Requires DOS 2.10 or later";
inline constexpr std::string_view initialization_error = "Error during run-time initialization";
inline constexpr std::string_view startup_out_of_memory = "Out of memory";
inline constexpr std::string_view memory_arena_error = "DOS memory-arena error";
inline constexpr std::string_view far_heap_corrupt = "Far heap corrupt";

// Start-up layer failures: a number line and a reason line after "run-time error ". Only R6000
// is printed; R6002 cannot come (the build requires the 64-bit significand), and nothing here
// raises the others.
inline constexpr std::string_view startup_layer_prefix = "run-time error ";
struct StartupLayerText {
    std::string_view number;
    std::string_view reason;
};
// R6000, the start-up layer's failure when it has no room: its text names the stack, which is
// what it finds short at start. Here it reports any memory that runs out where no service has
// a failure of its own for it.
inline constexpr StartupLayerText memory_ran_out{"R6000", "- stack overflow"};
inline constexpr StartupLayerText floating_point_not_loaded{"R6002", "- floating point not loaded"};
inline constexpr StartupLayerText integer_divide_by_zero{"R6003", "- integer divide by 0"};
inline constexpr StartupLayerText no_space_for_arguments{"R6008",
                                                         "- not enough space for arguments"};
inline constexpr StartupLayerText no_space_for_environment{"R6009",
                                                           "- not enough space for environment"};
inline constexpr StartupLayerText illegal_near_pointer{"R6012", "- illegal near pointer use"};
inline constexpr StartupLayerText illegal_far_pointer{"R6013", "- illegal far pointer use"};
inline constexpr StartupLayerText control_break{"R6014", "- control-BREAK encountered"};
inline constexpr StartupLayerText unexpected_interrupt{"R6015", "- unexpected interrupt"};

}  // namespace pw::messages
