#include "host/machine/machine8086.h"

#include <cstdlib>
#include <new>
#include <string>

#include "host/hex_digits.h"
#include "host/machine/port_bus.h"

// The emulator's header defines u8 to s64 as macros: this is the one file that includes it,
// and it comes last.
#include <x86emu.h>

namespace host {

namespace {
constexpr std::uint8_t halt_opcode = 0xF4;
// A far call returns to a HLT at offset 0 of the program's code segment; after executing it
// the processor stands at offset 1.
constexpr Offset return_offset = 0;
constexpr Offset after_return_halt = return_offset + 1;
constexpr std::uint16_t entry_flags = interrupt_flag | 0x0002;  // bit 1 always reads 1
// What the caller's SI and DI hold: any value will do; the code must give them back.
constexpr std::uint16_t caller_si = 0x5151;
constexpr std::uint16_t caller_di = 0xD1D1;

unsigned access_bytes(unsigned width) {
    switch (width) {
        case X86EMU_MEMIO_16:
            return 2;
        case X86EMU_MEMIO_32:
            return 4;
        default:
            return 1;  // X86EMU_MEMIO_8 and X86EMU_MEMIO_8_NOPERM
    }
}

}  // namespace

// The emulated processor. Every memory access and every port access of the emulator comes
// through access(): the emulator's own memory and its direct port access are never used.
class Machine8086::Engine {
  public:
    explicit Engine(DosMemory& memory) : memory_(memory), emu_(new_bare_emulator()) {
        emu_->_private = this;
        x86emu_set_memio_handler(emu_, &Engine::access_callback);
        x86emu_set_intr_handler(emu_, &Engine::interrupt_callback);
    }
    ~Engine() { x86emu_done(emu_); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    CallResult run(const FarCall& call, PortBus& ports);

  private:
    // The processor alone. x86emu_new would also set up the emulator's own memory, port map
    // and access statistics, which cost a few hundred KiB of zeroed pages and a tenth of a
    // millisecond at every start of pwtune, and which nothing here uses: every access goes
    // through access(). A zeroed emulator after x86emu_reset has its registers and MSRs, and
    // x86emu_done frees it like one from x86emu_new.
    static x86emu_t* new_bare_emulator() {
        auto* emu = static_cast<x86emu_t*>(std::calloc(1, sizeof(x86emu_t)));
        if (!emu) throw std::bad_alloc();
        x86emu_reset(emu);
        return emu;
    }

    static unsigned access_callback(x86emu_t* emu, u32 address, u32* value, unsigned type) {
        return static_cast<Engine*>(emu->_private)->access(address, value, type);
    }
    static int interrupt_callback(x86emu_t* emu, u8 number, unsigned) {
        static_cast<Engine*>(emu->_private)->fail(CallOutcome::interrupt, number);
        return 1;  // taken: the emulator serves nothing itself
    }

    unsigned access(u32 address, u32* value, unsigned type);
    void fail(CallOutcome outcome, std::uint8_t interrupt_number = 0);
    void push(std::uint16_t value);

    DosMemory& memory_;
    x86emu_t* emu_;
    PortBus* ports_ = nullptr;
    CallResult result_;
    bool failed_ = false;
};

void Machine8086::Engine::fail(CallOutcome outcome, std::uint8_t interrupt_number) {
    if (!failed_) {
        failed_ = true;
        result_.outcome = outcome;
        result_.interrupt_number = interrupt_number;
    }
    x86emu_stop(emu_);
}

unsigned Machine8086::Engine::access(u32 address, u32* value, unsigned type) {
    // Most accesses fetch or read one byte of backed memory: answered before anything else.
    if ((type == (X86EMU_MEMIO_X | X86EMU_MEMIO_8) || type == (X86EMU_MEMIO_R | X86EMU_MEMIO_8)) &&
        memory_.backed(address)) {
        *value = *memory_.byte_at(address);
        return 0;
    }
    unsigned bytes = access_bytes(type & 0xFF);
    switch (type & ~0xFFu) {
        case X86EMU_MEMIO_I: {
            if (emu_->x86.R_FLG & interrupt_flag) ++result_.unmasked_port_accesses;
            u32 word = 0;
            for (unsigned i = 0; i < bytes; ++i)
                word |= static_cast<u32>(ports_->in(static_cast<Port>(address + i))) << (8 * i);
            *value = word;
            return 0;
        }
        case X86EMU_MEMIO_O:
            if (emu_->x86.R_FLG & interrupt_flag) ++result_.unmasked_port_accesses;
            for (unsigned i = 0; i < bytes; ++i)
                ports_->out(static_cast<Port>(address + i),
                            static_cast<std::uint8_t>(*value >> (8 * i)));
            return 0;
        default: {  // memory: X86EMU_MEMIO_R, X86EMU_MEMIO_W, X86EMU_MEMIO_X
            bool write = (type & ~0xFFu) == X86EMU_MEMIO_W;
            u32 word = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                std::uint8_t* byte = memory_.byte_at((address + i) % address_space);
                if (!byte) {
                    fail(CallOutcome::unbacked_memory);
                    if (!write) *value = ~0u;
                    return 1;
                }
                if (write)
                    *byte = static_cast<std::uint8_t>(*value >> (8 * i));
                else
                    word |= static_cast<u32>(*byte) << (8 * i);
            }
            if (!write) *value = word;
            return 0;
        }
    }
}

void Machine8086::Engine::push(std::uint16_t value) {
    emu_->x86.R_SP = static_cast<std::uint16_t>(emu_->x86.R_SP - 2);
    memory_.write_word(memory_.stack_segment(), emu_->x86.R_SP, value);
}

CallResult Machine8086::Engine::run(const FarCall& call, PortBus& ports) {
    ports_ = &ports;
    result_ = CallResult{};
    failed_ = false;

    auto& cpu = emu_->x86;
    x86emu_set_seg_register(emu_, cpu.R_SS_SEL, memory_.stack_segment());
    x86emu_set_seg_register(emu_, cpu.R_DS_SEL, call.data_segment);
    x86emu_set_seg_register(emu_, cpu.R_ES_SEL, call.data_segment);
    cpu.R_ESP = memory_.stack_top();
    cpu.R_EBP = memory_.stack_top();  // the caller's frame
    cpu.R_ESI = caller_si;
    cpu.R_EDI = caller_di;
    cpu.R_EFLG = entry_flags;
    cpu.mode = 0;  // not halted from the call before

    for (std::uint16_t argument : call.arguments) push(argument);
    push(memory_.code_segment());
    push(return_offset);
    x86emu_set_seg_register(emu_, cpu.R_CS_SEL, call.code_segment);
    cpu.R_EIP = call.entry_offset;

    u64 start = cpu.R_TSC;
    emu_->max_instr = start + far_call_instruction_limit;
    unsigned stopped = x86emu_run(emu_, X86EMU_RUN_MAX_INSTR | X86EMU_RUN_LOOP);

    result_.segment = cpu.R_CS;
    result_.offset = cpu.R_IP;
    result_.flags = static_cast<std::uint16_t>(cpu.R_FLG);
    result_.instructions = cpu.R_TSC - start;
    if (failed_) return result_;

    if (stopped & X86EMU_RUN_MAX_INSTR) {
        result_.outcome = CallOutcome::instruction_limit;
    } else if (stopped & X86EMU_RUN_LOOP) {
        result_.outcome = CallOutcome::endless_jump;
    } else if (stopped & X86EMU_RUN_NO_EXEC) {
        result_.outcome = CallOutcome::unbacked_memory;
    } else if (cpu.R_CS != memory_.code_segment() || cpu.R_IP != after_return_halt) {
        result_.outcome = CallOutcome::halted;
    } else if (cpu.R_SP != memory_.stack_top() || cpu.R_BP != memory_.stack_top() ||
               cpu.R_SI != caller_si || cpu.R_DI != caller_di || cpu.R_DS != call.data_segment ||
               cpu.R_ES != call.data_segment || cpu.R_SS != memory_.stack_segment()) {
        result_.outcome = CallOutcome::registers_changed;
    } else {
        result_.outcome = CallOutcome::returned;
    }
    return result_;
}

Machine8086::Machine8086(const DosMemoryLayout& layout) : memory_(layout) {
    memory_.write_byte(linear_address(memory_.code_segment(), return_offset), halt_opcode);
}

Machine8086::~Machine8086() = default;

CallResult Machine8086::far_call(const FarCall& call, PortBus& ports) {
    if (!engine_) engine_ = std::make_unique<Engine>(memory_);
    CallResult result = engine_->run(call, ports);
    interrupts_enabled_ = (result.flags & interrupt_flag) != 0;
    return result;
}

std::string CallResult::describe() const {
    std::string where =
        " at " + hex_digits(segment, word_digits) + ":" + hex_digits(offset, word_digits);
    switch (outcome) {
        case CallOutcome::returned:
            return "returned";
        case CallOutcome::interrupt:
            return "interrupt " + hex_digits(interrupt_number, byte_digits) + "h" + where;
        case CallOutcome::instruction_limit:
            return "no return within " + std::to_string(far_call_instruction_limit) +
                   " instructions" + where;
        case CallOutcome::endless_jump:
            return "jump to itself" + where;
        case CallOutcome::unbacked_memory:
            return "access where no memory is" + where;
        case CallOutcome::halted:
            return "HLT" + where;
        case CallOutcome::registers_changed:
            return "returned without keeping SP, BP, SI, DI or the segment registers";
    }
    return "unknown outcome";
}

}  // namespace host
