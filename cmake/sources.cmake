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
