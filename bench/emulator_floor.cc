// The floor of a run that executes 8086 code on libx86emu, for a C++ program linked as pwtune
// is (the shared C++ runtime, hardened): start, make an engine, run one HLT, end.
// tools/bench_pwtune.sh builds it and times pwtune against it and /bin/true.
#include <x86emu.h>

#include <memory>
#include <vector>

int main() {
    // The code is put in through a vector, so that the C++ runtime is loaded and used, as in
    // pwtune.
    const std::vector<unsigned char> code{0xf4};  // hlt
    std::unique_ptr<x86emu_t, decltype(&x86emu_done)> emu(
        x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RWX), &x86emu_done);
    for (unsigned i = 0; i < code.size(); ++i) x86emu_write_byte(emu.get(), 0x7c00 + i, code[i]);
    x86emu_set_seg_register(emu.get(), emu->x86.R_CS_SEL, 0);
    emu->x86.R_EIP = 0x7c00;
    x86emu_run(emu.get(), X86EMU_RUN_MAX_INSTR);
    return 0;
}
