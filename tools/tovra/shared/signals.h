// How a CLI run ends on a signal: the terminal restored, its temporaries
// removed, no partial member under a final name, status 128 + the signal
// number (130 for Ctrl-C), as shells expect.
#pragma once

#include <termios.h>

// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE;
// a signal whose disposition was inherited as ignored stays ignored.
void install_cli_signal_handlers();

// A temporary that the run holds (a member being written): removed by an
// ending signal. Returns a slot to release once the file is renamed or gone.
int track_temporary(int directory_fd, const char* name);
void release_temporary(int slot);

// The terminal settings to put back if a signal ends the run in a question,
// whose open line the signal then ends.
void note_terminal(int fd, const struct termios* saved);
void forget_terminal();
