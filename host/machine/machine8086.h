// The 8086 that runs the timing probe, and the DOS memory it runs in. Loaded machine code is
// entered by a far call and runs on an emulated processor until it returns; its IN and OUT go
// to the port bus it is given, and no interrupt is ever served: an interrupt of any kind (an
// INT instruction, or an invalid opcode) stops the run as a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/machine/dos_memory.h"

namespace host {

class PortBus;

// Enough for any routine that polls a port a few hundred times; an endless loop ends here.
inline constexpr std::uint64_t far_call_instruction_limit = 100'000;

struct FarCall {
    Segment code_segment = 0;
    Offset entry_offset = 0;
    Segment data_segment = 0;  // DS and ES on entry
    // Pushed in this order before the far return address, so the last is nearest to SP.
    std::span<const std::uint16_t> arguments;
};

enum class CallOutcome {
    returned,           // came back to the return point with the registers it must keep
    interrupt,          // an INT instruction or a processor fault (invalid opcode: 6)
    instruction_limit,  // still running after far_call_instruction_limit instructions
    endless_jump,       // a jump to itself
    unbacked_memory,    // fetched, read or wrote where no memory is
    halted,             // HLT other than at the return point
    registers_changed,  // returned, but without keeping SP, BP, SI, DI, DS, ES or SS
};

struct CallResult {
    CallOutcome outcome = CallOutcome::returned;
    std::uint8_t interrupt_number = 0;
    Segment segment = 0;  // CS:IP where the run stopped
    Offset offset = 0;
    std::uint16_t flags = 0;  // the flags register after the run
    std::uint64_t instructions = 0;
    // Port accesses made while interrupts were enabled (IF set).
    unsigned unmasked_port_accesses = 0;

    bool ok() const { return outcome == CallOutcome::returned; }
    // One line for a report: what went wrong and where.
    std::string describe() const;
};

inline constexpr std::uint16_t interrupt_flag = 0x0200;  // IF in the flags register

class Machine8086 {
  public:
    explicit Machine8086(const DosMemoryLayout& layout = {});
    // Virtual with nothing deriving: Host's destructor then reaches it through the vtable,
    // which only the constructor refers to, so a program that makes no 8086 (pwboot) links
    // neither it nor the emulator's library.
    virtual ~Machine8086();
    Machine8086(const Machine8086&) = delete;
    Machine8086& operator=(const Machine8086&) = delete;

    DosMemory& memory() { return memory_; }
    const DosMemory& memory() const { return memory_; }

    // Enters the code with its arguments on the program's stack (SS:SP at its top) and a far
    // return address into the program's code segment; runs until it returns there or fails.
    // Interrupts are enabled on entry, as in a running program.
    CallResult far_call(const FarCall& call, PortBus& ports);

    // IF as the last far call left it; set before any code ran.
    bool interrupts_enabled() const { return interrupts_enabled_; }

  private:
    class Engine;
    DosMemory memory_;
    std::unique_ptr<Engine> engine_;  // made at the first far call
    bool interrupts_enabled_ = true;
};

}  // namespace host
