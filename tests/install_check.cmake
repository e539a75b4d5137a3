# Installs the build into a fresh prefix and runs the installed programs:
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DMANDIR=... -DVERSION=...
#       -DMAKE_SAMPLE_WAV=... -P install_check.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# Exactly the three programs, the meter, the sweep and their pages; the sample
# generator stays in the build.
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected)
foreach(program spqpack spqunpack spqz spqmeasure spqsweep)
  list(APPEND expected ${BINDIR}/${program} ${MANDIR}/man1/${program}.1)
endforeach()
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

# run(program args... EXPECT status OUT text ERR text [IN dir])
function(run program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPECT;OUT;ERR;IN" "")
  if(NOT arg_IN)
    set(arg_IN ${PREFIX})
  endif()
  execute_process(COMMAND ${PREFIX}/${BINDIR}/${program} ${arg_UNPARSED_ARGUMENTS}
    WORKING_DIRECTORY ${arg_IN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${arg_EXPECT}" OR NOT out STREQUAL "${arg_OUT}" OR NOT err STREQUAL "${arg_ERR}")
    message(FATAL_ERROR "installed ${program} ${arg_UNPARSED_ARGUMENTS}:\n"
      "status ${status} (expected ${arg_EXPECT})\nstdout [${out}] (expected [${arg_OUT}])\n"
      "stderr [${err}] (expected [${arg_ERR}])")
  endif()
endfunction()

run(spqpack EXPECT 1 OUT "" ERR "spqpack infile.wav [redparam factor]\nspqpack [options] infile.wav...\n")
run(spqunpack EXPECT 1 OUT "" ERR "spqunpack infile.spq\nspqunpack [options] infile.spq...\n")
run(spqpack --version EXPECT 0 OUT "spqpack ${VERSION}\n" ERR "")
run(spqunpack --version EXPECT 0 OUT "spqunpack ${VERSION}\n" ERR "")
run(spqmeasure --version EXPECT 0 OUT "spqmeasure ${VERSION}\n" ERR "")
run(spqsweep --version EXPECT 0 OUT "spqsweep ${VERSION}\n" ERR "")

# A round trip with the installed programs alone: 2 blocks of audio.
set(work ${PREFIX}/work)
file(MAKE_DIRECTORY ${work}/restored)
execute_process(COMMAND ${MAKE_SAMPLE_WAV} tone.wav 0.02 WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
run(spqpack tone.wav 0 0.015625 IN ${work} EXPECT 0 OUT "**\n" ERR "")
run(spqunpack ../tone.SPQ IN ${work}/restored EXPECT 0 OUT "size = 882\n**\n" ERR "")
run(spqz -k tone.SPQ IN ${work} EXPECT 0 OUT "" ERR "")
run(spqz --version EXPECT 0 OUT "spqz ${VERSION}\n" ERR "")
file(SIZE ${work}/tone.wav original_size)
file(SIZE ${work}/restored/tone.wav restored_size)
if(NOT original_size EQUAL restored_size)
  message(FATAL_ERROR "restored tone.wav holds ${restored_size} bytes, the original ${original_size}")
endif()

# The installed sweep finds the installed programs next to itself, with the
# build tree's out of reach.
execute_process(COMMAND ${PREFIX}/${BINDIR}/spqsweep -r 1 -f 1 -o sweep tone.wav
  WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${work}/sweep.png)
  message(FATAL_ERROR "installed spqsweep: status ${status}\n${out}${err}")
endif()

file(REMOVE_RECURSE ${PREFIX})
