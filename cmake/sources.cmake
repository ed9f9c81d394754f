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
  mireval_record_layer(${target} ${target})
endfunction()

# The layers' include folders, for scripts/check-windows-compile: it compiles the Windows
# sources here, each with the include folders of its own layer. One line per layer: its name,
# then its folders under layers/ (its own and those of the layers it links), tab-separated.
set(MIREVAL_LAYER_LIST ${CMAKE_BINARY_DIR}/layers/include-folders.tsv)

# Records that the sources of layer NAME compile with the layer folders of TARGET: the layer's
# own library, or for a library this system does not build, what it stands on.
function(mireval_record_layer name target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(folders "$<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>")
  else()
    set(folders "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  endif()
  set(line "${name}\t$<JOIN:$<FILTER:${folders},INCLUDE,/layers/mireval_[^/]+$>,\t>")
  set_property(GLOBAL APPEND PROPERTY MIREVAL_LAYER_LINES "${line}")
endfunction()

# Writes the lines recorded so far: call once every layer exists.
function(mireval_write_layer_list)
  get_property(lines GLOBAL PROPERTY MIREVAL_LAYER_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${MIREVAL_LAYER_LIST} CONTENT "${content}\n")
endfunction()
