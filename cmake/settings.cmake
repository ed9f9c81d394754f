# Build settings: service addresses, mirror lists, keys and timeouts of the build.
# Each is a CMake cache variable named exactly as the code names it (set a real value with
# -DNAME=value; an edited default reaches existing build folders, see build_setting.cmake); all
# of them are compiled into one generated header, and the page build reads the same cache, so
# there is one source of truth.
#
# Each module declares its own settings in a file of cmake/settings/, so modules built side by
# side never edit one shared list.

set(MIREVAL_SETTING_NAMES "")
include(${CMAKE_CURRENT_LIST_DIR}/build_setting.cmake)

file(GLOB mireval_setting_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/settings/*.cmake)
list(SORT mireval_setting_files)
foreach(file IN LISTS mireval_setting_files)
  include(${file})
endforeach()

# Escape a value for a C++ string literal: backslashes, quotes and line breaks.
function(mireval_cxx_literal out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(MIREVAL_SETTING_LINES "")
foreach(name IN LISTS MIREVAL_SETTING_NAMES)
  mireval_cxx_literal(literal "${${name}}")
  string(APPEND MIREVAL_SETTING_LINES
    "inline constexpr Setting ${name}{\"${name}\", \"${literal}\"};\n")
endforeach()

if(MIREVAL_SETTINGS_OVERRIDES)
  set(MIREVAL_OVERRIDES_VALUE "true")
else()
  set(MIREVAL_OVERRIDES_VALUE "false")
endif()

set(MIREVAL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${MIREVAL_GENERATED_DIR}/mireval/build_settings.hpp @ONLY)
