# cmake -DGZIP=gzip -DIN=file -DOUT=file.gz -P gzip_file.cmake
# Compresses IN to OUT with gzip -9n: no name or time stamp of its own, so the same input gives
# the same bytes.
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip failed on ${IN}")
endif()
