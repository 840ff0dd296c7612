# Fails on a program of the engine stand-in's store that no test of a whole run took, as the run left their digests in
# USES: such a program was made from an older source, or for a variant that nothing reaches any more.
# Run with cmake -P, with USES and STORE set.
cmake_minimum_required(VERSION 3.25)

file(GLOB stored RELATIVE ${STORE} ${STORE}/*.dxbc)
set(unused)
foreach(file ${stored})
  get_filename_component(digest ${file} NAME_WE)
  if(NOT EXISTS ${USES}/${digest})
    list(APPEND unused ${file})
  endif()
endforeach()
if(unused)
  list(LENGTH unused count)
  string(JOIN "\n  " names ${unused})
  message(FATAL_ERROR "No test of the run took ${count} of the store's programs. Remove them from "
                      "platform/qrn/programs, or, where a driver reaches them, add their variants to the store's key "
                      "list:\n  ${names}")
endif()
