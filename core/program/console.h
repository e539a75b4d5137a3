// The programs' console: progress marks on standard output, messages on
// standard error.
//
// Standard error flushes standard output before each of its writes and is
// flushed after each message, so a message always follows the marks already
// shown; a message that comes while the marks' line is unfinished (a failure
// halfway through the run) ends that line first. The progress is flushed after every mark when it
// goes to a terminal, so each mark shows at once, and otherwise only when the progress line ends. A
// console write that fails (a closed pipe, say) is ignored and never ends the run.
#pragma once

#include <string_view>

namespace spq::console {

// Call first in a program. Makes sure descriptors 0 to 2 are open (on
// /dev/null when they were closed, so that no file the program creates
// takes their place and receives console text), ignores SIGPIPE and
// SIGXFSZ (so that a closed console or a file-size limit is a failed write,
// not the end of the program), notes whether standard output is a
// terminal, and gives standard output and error buffers of their own (once
// per process; console_buffer.h), so that no text is dropped on a full
// non-blocking stream and no progress mark allocates.
void prepare();

// Where the progress (the marks and spqunpack's "size = " line) goes:
// standard output, unless that carries the output file itself, or nowhere.
enum class Progress { StandardOutput, StandardError, Off };

// Sends the progress to where from now on; standard output until called.
// On standard error the marks are gathered until the line ends, unless it
// is a terminal, where each shows at once.
void setProgress(Progress where);

// Begins each progress line from now on with label and ": " (the file it is
// about, in a run over several files); none when label is empty.
void setProgressLabel(std::string_view label);

// Writes one progress mark, "*".
void progressMark();

// Ends the progress line: a newline, then a flush.
void endProgressLine();

// Writes text as a line of progress ("size = N") and ends the line.
void progressLine(std::string_view text);

// Writes message to standard error and ends the line.
void error(std::string_view message);

// Writes prefix followed by name, shown with printableName, and ends the line.
void error(std::string_view prefix, std::string_view name);

// The same, with ": " and reason after the name when reason is not empty.
void error(std::string_view prefix, std::string_view name, std::string_view reason);

// Writes "warning: ", name shown with printableName, then problem, and ends the line.
void warning(std::string_view name, std::string_view problem);

}  // namespace spq::console
