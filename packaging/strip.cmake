# Run by CPack on the staged files before it packs them: removes from each program the
# compiler's .comment and the .note sections, as Debian's own package builds do.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
foreach(program ${staged})
    execute_process(COMMAND ${CPACK_WENDALY_STRIP} --remove-section=.comment
                            --remove-section=.note --strip-unneeded ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
