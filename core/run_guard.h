// The one place where a program's failures become messages and an exit
// status: each failure is reported on standard error, and every one of them
// ends the program with status 1.
#pragma once

#include <new>

#include "console.h"
#include "file_open_error.h"
#include "file_write_error.h"
#include "messages.h"

namespace spq {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs body, which returns the exit status, and reports what it throws.
// Objects that body owns are destroyed (files closed, keeping what was
// written) before the report is made.
template <class Body>
int runReportingFailures(Body&& body) {
  try {
    return body();
  } catch (const FileOpenError& failure) {
    console::error(messages::kFileOpenError, failure.name());
  } catch (const FileWriteError& failure) {
    console::error(messages::kFileWriteError, failure.name());
  } catch (const std::bad_alloc&) {
    console::error(messages::kOutOfMemory);
  }
  return kExitFailure;
}

}  // namespace spq
