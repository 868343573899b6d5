// The signals a program meets, and what each does to the terminal. Every handler makes only
// async-signal-safe calls.
//
// - A signal whose default ends a process ends the program by the same signal (the shell
//   reports 128 + N), after the terminal is given back (input modes, scrolling region, cursor,
//   autowrap), the copy of the screen dump kept at the last console operation is written and
//   the cleanup set below has run. Output still waiting in buffers is dropped: writing it
//   after the restore could undo the restore, and writing it before could send half of
//   whatever the interrupted code was building. One that was ignored when the program started
//   stays ignored (nohup, a shell's background job, a parent that ignores SIGPIPE), but for
//   the signals of a fault that the kernel raises or the program itself (abort), which end it
//   even when ignored; sent by another process, they too stay ignored.
// - SIGXFSZ is ignored: a write beyond the file-size limit fails (EFBIG), as a full disk.
// - SIGTSTP gives the terminal back and stops; SIGCONT takes it again and draws the screen anew.
// - SIGWINCH keeps its default: ignored. The display keeps the size it had at start.
#pragma once

namespace host {

// Installed before anything changes the terminal.
void install_signal_handlers();

// An async-signal-safe cleanup that an end by a signal runs after the screen dump, before it
// ends the process (the removal of temporary files, say). One; a later call replaces it.
void set_cleanup_at_signal_end(void (*cleanup)() noexcept);

}  // namespace host
