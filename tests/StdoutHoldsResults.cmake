# Runs one headless command and checks that its standard output is exactly its result.
#   -DTILECASE=path -DARGS="a|b|c" -DEXPECT=regex for the whole of standard output
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${TILECASE}" ${args}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit code ${rc}\nstderr:\n${err}")
endif()
if(NOT out MATCHES "^${EXPECT}$")
  message(FATAL_ERROR "standard output holds more than the result:\n${out}")
endif()
