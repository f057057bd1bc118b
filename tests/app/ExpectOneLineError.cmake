# Runs PROGRAM with a bad flag value and checks: exit code 2, exactly one line
# on stderr naming the flag, nothing that looks like a crash.
execute_process(COMMAND ${PROGRAM} --headless --frames abc
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2)
  message(FATAL_ERROR "exit code ${code}, expected 2; stderr: ${err}")
endif()
string(REGEX MATCHALL "\n" newlines "${err}")
list(LENGTH newlines lines)
if(NOT lines EQUAL 1 OR NOT err MATCHES "^forgefall: --frames: .*\"abc\"")
  message(FATAL_ERROR "expected one line naming --frames and the bad value, got: ${err}")
endif()
