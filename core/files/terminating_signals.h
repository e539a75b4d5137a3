// The signals that end a program by their default action and that it can
// catch, other than those of a fault in the program itself: a program that
// writes a temporary file removes it on each of these before it ends, and a
// thread that must not take them blocks them all.
//
// Left out: SIGKILL and SIGSTOP (they cannot be caught), SIGPIPE (ignored:
// a closed console is no reason to lose the output), SIGXFSZ (ignored, so
// that a write beyond the file-size limit fails as on a full disk and is
// reported), and the signals of a program fault, SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS and SIGABRT, which are left to the sanitizers and
// to core dumps.
#pragma once

#include <signal.h>

#include <array>

namespace spq {

// The fixed part of the list; the real-time signals SIGRTMIN to SIGRTMAX
// (whose numbers are known only at run time) follow it.
inline constexpr std::array kFixedTerminatingSignals = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// The whole list as a set: the fixed part and SIGRTMIN to SIGRTMAX.
sigset_t terminatingSignals() noexcept;

}  // namespace spq
