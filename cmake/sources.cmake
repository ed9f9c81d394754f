# Sources are collected per folder, so a new module only adds files, never edits a shared list.
function(mireval_glob out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The same, without descending into sub-folders.
function(mireval_glob_flat out)
  file(GLOB files CONFIGURE_DEPENDS ${ARGN})
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The public include folder of TARGET: links to the folders and files ENTRY... of ROOT (paths
# relative to ROOT) under <build>/layers/TARGET. An #include "ENTRY/..." keeps its spelling, and
# nothing else of ROOT can be included through TARGET: a layer that includes a folder of a layer
# it does not link fails to compile.
function(mireval_layer_includes target root)
  set(folder ${CMAKE_BINARY_DIR}/layers/${target})
  # Links only: removing the folder never reaches through them into the sources.
  file(REMOVE_RECURSE ${folder})
  foreach(entry IN LISTS ARGN)
    get_filename_component(parent ${folder}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${root}/${entry} ${folder}/${entry} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${folder})
  else()
    target_include_directories(${target} PUBLIC ${folder})
  endif()
endfunction()
