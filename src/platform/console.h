// Standard output and error of a window program. Windows starts the
// assistant, the finisher and the uninstaller as window programs, without a
// console of their own: a parent that wants their texts hands them a pipe
// or a file, and one started from a console writes to that console. Other
// systems give every program the streams of its parent; there these do
// nothing.
#pragma once

// Keeps the streams the parent handed over as they are; without them, and
// when the parent has a console, standard output and error go to that
// console. Call it first thing in the program's entry; later calls change
// nothing.
void plat_console_attach();

// Lets go of a console taken by plat_console_attach: while a program is
// attached, closing that console (or Ctrl+C in it) ends the program at
// once, without its end sequence. A program with a window calls this once
// the window is open; later texts still go wherever the parent's own
// handles lead, and nowhere when it had none.
void plat_console_release();
