# Compiles the programs that the engine stand-in's program store lacked, as its runs left them in REQUESTS, into STORE.
# Run with cmake -P, with COMPILER_ROOT, REQUESTS and STORE set.
cmake_minimum_required(VERSION 3.25)

file(GLOB requests ${REQUESTS}/*.args)
set(libraries ${COMPILER_ROOT}/usr/lib/x86_64-linux-gnu)
foreach(request ${requests})
  get_filename_component(digest ${request} NAME_WE)
  file(READ ${request} arguments)
  string(STRIP "${arguments}" arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  list(GET arguments 0 entry)
  list(GET arguments 1 profile)
  execute_process(
    COMMAND ${libraries}/ld-linux-x86-64.so.2 --library-path ${libraries} ${COMPILER_ROOT}/usr/bin/vkd3d-compiler
            -x hlsl -b dxbc-tpf -p ${profile} -e ${entry} -o ${STORE}/${digest}.dxbc ${REQUESTS}/${digest}.hlsl
    WORKING_DIRECTORY ${REQUESTS}
    RESULT_VARIABLE failed)
  if(failed)
    # The compiler leaves an empty file behind, which the store would take for a program.
    file(REMOVE ${STORE}/${digest}.dxbc)
    message(SEND_ERROR "${digest} (${entry}, ${profile}) did not compile; its text is ${REQUESTS}/${digest}.hlsl")
    continue()
  endif()
  message(STATUS "Stored ${digest} (${entry}, ${profile})")
  file(REMOVE ${request} ${REQUESTS}/${digest}.hlsl)
endforeach()
