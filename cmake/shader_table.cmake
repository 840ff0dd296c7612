# Reads the table of GPU programs. The build and the shader compiler script both start here.
#
# SHADER_BASES       every program's base name; for each base:
#   <base>_SOURCE      its HLSL file, relative to SHADER_DIR
#   <base>_DEFINES     its own macros
#   <base>_PROGRAMS    the names of its variants ("wideline0", "wideline1", ...)
#   <base>_APIS        the APIs for which it is a resource
# SHADER_TEXTS       the resources that are source text; each has a <name>_SOURCE and <name>_APIS, and <name>_EFFECT
#                    when it is an effect body, which the build writes once per API after a line that defines
#                    VX_EFFECT_API as 10, 11 or 12

get_filename_component(SHADER_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources/shaders ABSOLUTE)
set(SHADER_STAGES vs ps)

macro(vx_read_shader_row name source)
  cmake_parse_arguments(${name} "" "" "VARIANTS;DEFINES;APIS" ${ARGN})
  set(${name}_SOURCE ${source})
  if(NOT ${name}_APIS)
    set(${name}_APIS DX11 DX12)
  endif()
endmacro()

macro(vx_program base source)
  vx_read_shader_row(${base} ${source} ${ARGN})
  list(APPEND SHADER_BASES ${base})
  set(${base}_PROGRAMS ${base})
  if(DEFINED ${base}_VARIANTS)
    list(TRANSFORM ${base}_VARIANTS PREPEND ${base} OUTPUT_VARIABLE ${base}_PROGRAMS)
  endif()
endmacro()

macro(vx_shader_text name source)
  vx_read_shader_row(${name} ${source} ${ARGN})
  list(APPEND SHADER_TEXTS ${name})
endmacro()

macro(vx_effect_text name source)
  vx_shader_text(${name} ${source} ${ARGN})
  set(${name}_EFFECT TRUE)
endmacro()

include(${SHADER_DIR}/programs.cmake)
