# Settings that all of our own targets share.

add_library(vx_settings INTERFACE)
target_compile_definitions(vx_settings INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
if(MSVC)
  target_compile_options(vx_settings INTERFACE /W4 /permissive-)
else()
  # Designated initialisers leave members out on purpose.
  target_compile_options(vx_settings INTERFACE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endif()

# vx_precompile(TARGET HEADER...), for headers that come with the toolchain.
function(vx_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # GCC never writes the same bytes twice, so ccache is given this file to go by instead.
  string(REGEX REPLACE "[<>]" "" headers "${ARGN}")
  file(GENERATE OUTPUT CMakeFiles/${target}.dir/cmake_pch.hxx.gch.sum CONTENT "${CMAKE_CXX_COMPILER_VERSION} ${headers}")
endfunction()

# Not <format> or <chrono>: they instantiate seconds' worth of templates in every file that sees them.
set(VX_PLATFORM_HEADERS
    <windows.h> <d3d11_1.h> <d3d12.h> <dxgi1_6.h> <wrl/client.h>
    <algorithm> <array> <atomic> <cmath> <condition_variable> <cstdint> <cstring> <deque> <functional> <map>
    <memory> <mutex> <optional> <set> <span> <string> <string_view> <thread> <unordered_map> <variant> <vector>)

# Holds the one precompiled copy of the platform headers.
file(CONFIGURE OUTPUT empty.cpp CONTENT "")
add_library(vx_platform_headers OBJECT ${CMAKE_BINARY_DIR}/empty.cpp)
target_link_libraries(vx_platform_headers PRIVATE vx_settings)
vx_precompile(vx_platform_headers ${VX_PLATFORM_HEADERS})

function(vx_use_settings target)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/empty.cpp)
  target_link_libraries(${target} PRIVATE vx_settings)
  target_precompile_headers(${target} REUSE_FROM vx_platform_headers)
endfunction()

# vx_sources(TARGET FOLDER...): the target is every source file below the folders, built with our settings.
function(vx_sources target)
  list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  target_sources(${target} PRIVATE ${sources})
  vx_use_settings(${target})
endfunction()

# The module and its host share one C++ run time, so that exceptions and heap blocks can cross between them.
if(MINGW)
  foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE ${path})
      file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} FOLLOW_SYMLINK_CHAIN)
    endif()
  endforeach()
  # Without this, a DLL that marks nothing for export exports everything.
  add_link_options(LINKER:--exclude-all-symbols)
  # The default linker takes seconds over each test program.
  add_link_options(-fuse-ld=lld)
endif()
