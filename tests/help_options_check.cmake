# Checks that every option a program's --help lists is described in its
# manual page, and that the page's SEE ALSO names the other programs:
#   cmake "-DPROGRAMS=path/spqpack;..." "-DPAGES=man/spqpack.1;..." -P help_options_check.cmake
# An option is a "-x" or "--long" word at the start of a --help line (after
# its indent, before the text that explains it); the page is read with its
# font changes and escapes taken out, so that \-\-snr and \fB\-j\fR count.
cmake_minimum_required(VERSION 3.25)

list(LENGTH PROGRAMS count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET PROGRAMS ${i} program)
  list(GET PAGES ${i} page)
  execute_process(COMMAND ${program} --help OUTPUT_VARIABLE help ERROR_VARIABLE help_err
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --help ended with status ${status}")
  endif()
  file(READ ${page} text)
  string(REGEX REPLACE "\\\\f(\\[[^]]*\\]|\\(..|.)" "" text "${text}")
  string(REGEX REPLACE "\\\\[%&]" "" text "${text}")
  string(REPLACE "\\-" "-" text "${text}")
  string(REPLACE "\n" ";" lines "${help}")
  set(missing "")
  foreach(line IN LISTS lines)
    # The option column: from the indent to the first run of two spaces.
    if(NOT line MATCHES "^ +(-[^ ].*)$")
      continue()
    endif()
    string(REGEX REPLACE "  .*" "" column "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "(^|[ ,=])--?[A-Za-z][A-Za-z0-9-]*" options "${column}")
    foreach(option IN LISTS options)
      string(REGEX REPLACE "^[ ,=]" "" option "${option}")
      string(FIND "${text}" "${option}" at)
      if(at EQUAL -1)
        list(APPEND missing ${option})
      endif()
    endforeach()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${page} does not describe these options of ${program} --help: ${missing}")
  endif()
  # SEE ALSO names every other program of the set.
  string(REGEX MATCH "\\.SH SEE ALSO\n.*" see_also "${text}")
  foreach(other IN LISTS PROGRAMS)
    get_filename_component(other ${other} NAME)
    get_filename_component(self ${program} NAME)
    if(NOT other STREQUAL self AND NOT see_also MATCHES "${other} \\(1\\)")
      message(FATAL_ERROR "${page}: SEE ALSO does not name ${other}(1)")
    endif()
  endforeach()
endforeach()
