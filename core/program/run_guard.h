// The one place where a program's failures become messages and an exit
// status: each failure is reported on standard error (a file error with the
// system's reason after its name), and every one of them ends the program
// with status 1.
#pragma once

#include <new>

#include "files/file_error.h"
#include "files/printable_name.h"
#include "packed/damaged_input.h"
#include "program/console.h"
#include "program/messages.h"

namespace spq {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Reports a file that could not be opened, read or written: what was done,
// the file's name and the system's reason. A program that goes on with its
// next file after one failed reports it with this too.
inline void reportFailure(const FileError& failure) {
  console::error(failure.prefix(), failure.name(), failure.reason());
}

// Runs body, which returns the exit status, and reports what it throws.
// Objects that body owns are destroyed before the report is made: an output
// not yet saved is removed, and the name it was to be saved under keeps
// what it held. Everything a run allocates must happen inside body, so that
// no allocation failure escapes this report.
template <class Body>
int runReportingFailures(Body&& body) {
  try {
    return body();
  } catch (const FileError& failure) {
    reportFailure(failure);
  } catch (const DamagedInput& damaged) {
    console::error(printableName(damaged.name()) + ": " + damaged.what());
  } catch (const std::bad_alloc&) {
    console::error(messages::kOutOfMemory);
  }
  return kExitFailure;
}

}  // namespace spq
