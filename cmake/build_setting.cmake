# mireval_setting(NAME DEFAULT DOC): one build setting, a cache variable whose default follows
# the edits of cmake/settings/. A cache keeps the value of its first configure, so a default
# edited later would never reach an existing build folder; each setting therefore also keeps, in
# an internal entry, the default it was last configured with. On each configure:
#   - a value that still equals that default was not chosen by anyone: it becomes the current
#     default;
#   - any other value was set on the command line (-DNAME=...) or by the user, and stays;
#   - a folder configured before settings kept their defaults has no such entry: its value stays
#     whatever it is, and from then on counts as chosen where it differs from the current default.
# Appends NAME to MIREVAL_SETTING_NAMES in the caller's scope.
function(mireval_setting name default doc)
  set(last_default MIREVAL_SETTING_DEFAULT_${name})
  if(NOT DEFINED CACHE{${name}})
    set(${name} "${default}" CACHE STRING "${doc}")
  elseif(DEFINED CACHE{${last_default}} AND "$CACHE{${name}}" STREQUAL "$CACHE{${last_default}}")
    set(${name} "${default}" CACHE STRING "${doc}" FORCE)
  else()
    set(${name} "$CACHE{${name}}" CACHE STRING "${doc}" FORCE)
  endif()
  set(${last_default} "${default}" CACHE INTERNAL "The default that ${name} was last configured with")
  set(names ${MIREVAL_SETTING_NAMES})
  list(APPEND names ${name})
  set(MIREVAL_SETTING_NAMES ${names} PARENT_SCOPE)
endfunction()
