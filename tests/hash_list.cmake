# check_hash_list(EXPECTED UPDATE LINE...)
#
# The lines are "digest  name", as sha256sum writes them, one per file made.
# With UPDATE they are written to EXPECTED; else every one must be among
# EXPECTED's lines, and as many of them as it holds.
function(check_hash_list expected update)
  set(lines ${ARGN})
  list(JOIN lines "\n" got)
  if(update)
    file(WRITE ${expected} "${got}\n")
    message(STATUS "wrote ${expected}")
    return()
  endif()

  file(STRINGS ${expected} expected_lines)
  set(differences "")
  foreach(line IN LISTS lines)
    list(FIND expected_lines "${line}" at)
    if(at EQUAL -1)
      string(APPEND differences "  ${line}\n")
    endif()
  endforeach()
  list(LENGTH lines got_count)
  list(LENGTH expected_lines expected_count)
  if(NOT differences STREQUAL "" OR NOT got_count EQUAL expected_count)
    message(FATAL_ERROR "files whose SHA-256 differs from ${expected} "
      "(${got_count} made, ${expected_count} expected):\n${differences}")
  endif()
  message(STATUS "${got_count} files match ${expected}")
endfunction()
