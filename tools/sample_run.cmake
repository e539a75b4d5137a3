# The sample run, as a script: cmake -DMAKE_SAMPLE_WAV=... -DSPQPACK=...
# -DSPQUNPACK=... -DSPQMEASURE=... -DSAMPLE_DIR=... [-DSECONDS=3] -P sample_run.cmake
#
# Makes SAMPLE_DIR/sample.wav, packs it into SAMPLE_DIR/sample.SPQ and
# unpacks that in SAMPLE_DIR/restored/: spqunpack writes into its current
# directory under the stored name, so unpacking next to the original would
# replace it.
cmake_minimum_required(VERSION 3.25)

foreach(var MAKE_SAMPLE_WAV SPQPACK SPQUNPACK SPQMEASURE SAMPLE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sample_run.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT DEFINED SECONDS)
  set(SECONDS 3)
endif()

function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "IN" "")
  execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS}
    WORKING_DIRECTORY ${arg_IN}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(say text)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endfunction()

file(REMOVE_RECURSE ${SAMPLE_DIR})
file(MAKE_DIRECTORY ${SAMPLE_DIR}/restored)

run(${MAKE_SAMPLE_WAV} sample.wav ${SECONDS} IN ${SAMPLE_DIR})
say("spqpack sample.wav")
run(${SPQPACK} sample.wav IN ${SAMPLE_DIR})
say("cd restored && spqunpack ../sample.SPQ")
run(${SPQUNPACK} ../sample.SPQ IN ${SAMPLE_DIR}/restored)

say("")
say("Sample run in ${SAMPLE_DIR}:")
say("  sample.wav           the original: ${SECONDS} s of tones and noise")
say("  sample.SPQ           packed with the default redparam 1 and factor 1")
say("  restored/sample.wav  restored from sample.SPQ")
say("")
run(${SPQMEASURE} sample.wav sample.SPQ restored/sample.wav IN ${SAMPLE_DIR})
say("")
if(NOT DEFINED SPQSWEEP)
  set(SPQSWEEP spqsweep)
endif()
say("The size at each target SNR, beside rounding + FLAC, as a table and a plot: ${SPQSWEEP} FILE.wav")
