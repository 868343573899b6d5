/* The floor of a run that executes 8086 code on libx86emu: start, make an engine, run one
   HLT, end. tools/bench_pwtune.sh times pwtune against it and /bin/true. */
#include <x86emu.h>
int main(void) {
    x86emu_t *emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RWX);
    x86emu_write_byte(emu, 0x7c00, 0xf4);  /* hlt */
    x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, 0);
    emu->x86.R_EIP = 0x7c00;
    x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
    x86emu_done(emu);
    return 0;
}
