# Checks the manual pages: cmake -DPAGES=a.1;b.1 -DVERSION=... -P man_page_check.cmake
# Each must carry the project's version, hold the usual sections and render
# with groff without a single warning.
cmake_minimum_required(VERSION 3.25)

set(sections NAME SYNOPSIS DESCRIPTION ARGUMENTS OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO")
foreach(page IN LISTS PAGES)
  file(STRINGS ${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"spq ${VERSION}\"")
    message(FATAL_ERROR "${page}: its .TH line [${title}] does not name version ${VERSION}")
  endif()
  file(STRINGS ${page} headings REGEX "^\\.SH ")
  foreach(section IN LISTS sections)
    if(NOT headings MATCHES "\\.SH \"?${section}\"?(;|$)")
      message(FATAL_ERROR "${page}: no section ${section}")
    endif()
  endforeach()
endforeach()

find_program(GROFF groff)
if(NOT GROFF)
  message("groff not found: rendering not checked")
  return()
endif()
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${page}
    RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page} does not render cleanly:\n${warnings}")
  endif()
endforeach()
