# cmake -DGENERATOR=... -DSPQPACK=... -DSPQZ=... -DWORK_DIR=...
#       -DEXPECTED=coded_golden.sha256 -DVERSION1=coded_golden_v1 [-DUPDATE=ON]
#       -P coded_golden_check.cmake
#
# The golden corpus through the coded form: every packed file of the corpus
# (each WAV input packed with each parameter set, and the damaged packed
# inputs) is coded by spqz and restored, and must come back byte for byte;
# the SHA-256 of every coded file must be the one in EXPECTED (the format of
# sha256sum), since the coded bytes are the format. With UPDATE it writes
# EXPECTED instead. VERSION1 holds the same files coded by the first
# version of the coded form, as spqz wrote them before version 2: each must
# still restore to its packed file byte for byte.

include(${CMAKE_CURRENT_LIST_DIR}/hash_list.cmake)

set(parameter_sets "0|0.015625" "0.1|0.015625" "" "2|0.5" "1|0.001")
set(wav_inputs noise square silence fullscale)
set(damaged_inputs damaged_nan damaged_inf damaged_huge damaged_overflow damaged_tiny)

function(run dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} in ${dir}: status ${status}, standard error:\n${errors}")
  endif()
endfunction()

# Codes dir/name.SPQ and restores it under another name; both must match.
function(round_trip dir name)
  run(${dir} ${SPQZ} -k ${name}.SPQ)
  run(${dir} ${SPQZ} -d -k -o ${name}.restored ${name}.SPQZ)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/${name}.SPQ
                          ${dir}/${name}.restored RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${dir}/${name}.SPQ does not come back byte for byte")
  endif()
  file(RELATIVE_PATH fixture ${WORK_DIR} ${dir}/${name}.SPQZ)
  run(${dir} ${SPQZ} -d -k -o ${name}.version1 ${VERSION1}/${fixture})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/${name}.SPQ
                          ${dir}/${name}.version1 RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${VERSION1}/${fixture} does not restore ${dir}/${name}.SPQ")
  endif()
  file(SIZE ${dir}/${name}.SPQ packed_size)
  file(SIZE ${dir}/${name}.SPQZ coded_size)
  message(STATUS "${dir}/${name}: ${packed_size} -> ${coded_size} bytes")
  file(SHA256 ${dir}/${name}.SPQZ digest)
  file(RELATIVE_PATH shown ${WORK_DIR} ${dir}/${name}.SPQZ)
  list(APPEND lines "${digest}  ${shown}")
  set(lines "${lines}" PARENT_SCOPE)
endfunction()

set(lines "")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/inputs)
run(${WORK_DIR}/inputs ${GENERATOR} .)

set(index 0)
foreach(input IN LISTS wav_inputs)
  foreach(set IN LISTS parameter_sets)
    string(REPLACE "|" ";" arguments "${set}")
    set(dir ${WORK_DIR}/${input}_${index})
    math(EXPR index "${index} + 1")
    file(MAKE_DIRECTORY ${dir})
    file(COPY ${WORK_DIR}/inputs/${input}.wav DESTINATION ${dir})
    run(${dir} ${SPQPACK} ${input}.wav ${arguments})
    round_trip(${dir} ${input})
  endforeach()
endforeach()

foreach(input IN LISTS damaged_inputs)
  round_trip(${WORK_DIR}/inputs ${input})
endforeach()

check_hash_list("${EXPECTED}" "${UPDATE}" ${lines})
