# cmake -DGENERATOR=... -DSPQPACK=... -DSPQUNPACK=... [-DEMULATOR=a|b|c]
#       -DWORK_DIR=... -DEXPECTED=golden.sha256 [-DUPDATE=ON] [-DTHREADS=N]
#       -P golden_check.cmake
#
# Makes the corpus inputs, packs each WAV input with every parameter set and
# restores it, restores the packed files with damaged steps, and compares
# the SHA-256 of every file (the inputs too) with EXPECTED, in the format of
# sha256sum. With UPDATE it writes EXPECTED instead. With THREADS both
# programs run with "-j THREADS"; the files must be the same.

include(${CMAKE_CURRENT_LIST_DIR}/../hash_list.cmake)

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(thread_option "")
if(DEFINED THREADS)
  set(thread_option -j ${THREADS})
endif()

# Parameter sets: a name for the files, then the command-line arguments.
set(parameter_sets
  "r0_f0.015625|0|0.015625"
  "r0.1_f0.015625|0.1|0.015625"
  "defaults"
  "r2_f0.5|2|0.5"
  "r1_f0.001|1|0.001")
set(wav_inputs noise square silence fullscale)
# The step that --snr chooses is stored in the packed file: it must be the
# same on every path and platform (-q: no line on standard error).
set(snr_parameter_sets "snr20|-q|--snr|20")
set(snr_inputs noise square)
set(damaged_inputs damaged_nan damaged_inf damaged_huge damaged_overflow damaged_tiny)

set(failures "")
set(lines "")

# Runs one program in dir; a nonzero status or any standard error output
# other than warnings (of clipping, say) and the --snr result line is a
# failure.
function(run_program dir)
  execute_process(COMMAND ${emulator} ${ARGN}
    WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE status
    OUTPUT_QUIET
    ERROR_VARIABLE errors)
  string(REGEX REPLACE "(warning: |--snr [^\n]*: step )[^\n]*\n" "" unexpected "${errors}")
  if(NOT status EQUAL 0 OR NOT unexpected STREQUAL "")
    message(FATAL_ERROR "${ARGN} in ${dir}: status ${status}, standard error:\n${errors}")
  endif()
endfunction()

# Appends the file's hash under name to the list of lines.
macro(hash_file path name)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} was not written")
  endif()
  file(SHA256 ${path} digest)
  list(APPEND lines "${digest}  ${name}")
endmacro()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/inputs)
run_program(${WORK_DIR}/inputs ${GENERATOR} .)

foreach(input IN LISTS wav_inputs)
  hash_file(${WORK_DIR}/inputs/${input}.wav inputs/${input}.wav)
endforeach()

# Packs input with each of the parameter sets and restores it.
function(pack_and_restore input)
  foreach(set IN LISTS ARGN)
    string(REPLACE "|" ";" set "${set}")
    list(POP_FRONT set label)
    set(dir ${WORK_DIR}/${input}_${label})
    file(MAKE_DIRECTORY ${dir})
    file(COPY ${WORK_DIR}/inputs/${input}.wav DESTINATION ${dir})
    run_program(${dir} ${SPQPACK} ${thread_option} ${input}.wav ${set})
    hash_file(${dir}/${input}.SPQ ${input}_${label}.SPQ)
    # The restored file takes the input's place, under its stored name.
    file(REMOVE ${dir}/${input}.wav)
    run_program(${dir} ${SPQUNPACK} ${thread_option} ${input}.SPQ)
    hash_file(${dir}/${input}.wav ${input}_${label}.wav)
  endforeach()
  set(lines "${lines}" PARENT_SCOPE)
endfunction()

foreach(input IN LISTS wav_inputs)
  pack_and_restore(${input} ${parameter_sets})
endforeach()
foreach(input IN LISTS snr_inputs)
  pack_and_restore(${input} ${snr_parameter_sets})
endforeach()

foreach(input IN LISTS damaged_inputs)
  set(dir ${WORK_DIR}/${input})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${WORK_DIR}/inputs/${input}.SPQ DESTINATION ${dir})
  hash_file(${dir}/${input}.SPQ inputs/${input}.SPQ)
  run_program(${dir} ${SPQUNPACK} ${thread_option} ${input}.SPQ)
  hash_file(${dir}/${input}.wav ${input}.wav)
endforeach()

check_hash_list("${EXPECTED}" "${UPDATE}" ${lines})
