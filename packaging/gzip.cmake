# cmake -DIN=file -DOUT=file.gz -P gzip.cmake
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${IN} OUTPUT_FILE ${OUT}
                COMMAND_ERROR_IS_FATAL ANY)
