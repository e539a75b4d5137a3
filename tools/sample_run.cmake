# The sample run, as a script: cmake -DMAKE_SAMPLE_WAV=... -DSPQPACK=...
# -DSPQUNPACK=... -DSPQMEASURE=... -DSAMPLE_DIR=... [-DSECONDS=3] -P sample_run.cmake
#
# Makes SAMPLE_DIR/sample.wav, packs it as the README's recipe does, coded
# at 40 dB, into SAMPLE_DIR/sample.SPQZ, and restores that beside it as
# sample.restored.wav: -o names the restored file, since the stored name is
# the original's own, which spqunpack keeps.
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
file(MAKE_DIRECTORY ${SAMPLE_DIR})

run(${MAKE_SAMPLE_WAV} sample.wav ${SECONDS} IN ${SAMPLE_DIR})
say("spqpack -z --snr 40 sample.wav")
run(${SPQPACK} -z --snr 40 sample.wav IN ${SAMPLE_DIR})
say("spqunpack -o sample.restored.wav sample.SPQZ")
run(${SPQUNPACK} -o sample.restored.wav sample.SPQZ IN ${SAMPLE_DIR})

say("")
say("Sample run in ${SAMPLE_DIR}:")
say("  sample.wav           the original: ${SECONDS} s of tones and noise")
say("  sample.SPQZ          packed and coded, its step chosen for 40 dB")
say("  sample.restored.wav  restored from sample.SPQZ")
say("")
run(${SPQMEASURE} sample.wav sample.SPQZ sample.restored.wav IN ${SAMPLE_DIR})
say("")
if(NOT DEFINED SPQSWEEP)
  set(SPQSWEEP spqsweep)
endif()
say("The size at each target SNR, beside rounding + FLAC, as a table and a plot: ${SPQSWEEP} FILE.wav")
