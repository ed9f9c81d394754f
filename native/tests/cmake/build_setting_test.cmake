# mireval_setting across configures of one build folder: each `configure` below stands for one,
# and the cache persists between them as in a build folder.
# Run as: cmake -DMODULE=cmake/build_setting.cmake -P build_setting_test.cmake
include(${MODULE})

function(expect name want)
  if(NOT "$CACHE{${name}}" STREQUAL "${want}")
    message(SEND_ERROR "${name} is '$CACHE{${name}}', expected '${want}'")
  endif()
endfunction()

macro(configure name default want)
  mireval_setting(${name} "${default}" "a setting")
  expect(${name} "${want}")
endmacro()

# A fresh folder takes the default; an edited default reaches it on the next configure.
configure(MIRRORS "a;b;c" "a;b;c")
configure(MIRRORS "a;b;c;d" "a;b;c;d")
configure(KEY "" "")
configure(KEY "k" "k")

# A value the user sets stays through later edits of the default.
configure(RELAY "https://relay.example.com" "https://relay.example.com")
set(RELAY "https://relay.mine.cn" CACHE STRING "" FORCE)
configure(RELAY "https://relay.example.com" "https://relay.mine.cn")
configure(RELAY "https://relay2.example.com" "https://relay.mine.cn")
# Set back to the default, it follows the default again.
set(RELAY "https://relay2.example.com" CACHE STRING "" FORCE)
configure(RELAY "https://relay3.example.com" "https://relay3.example.com")

# A value on the command line of the first configure (-DNAME=...) stays too. So does the value
# of a folder configured before defaults were kept, whether it was chosen or an older default:
# the two cannot be told apart.
set(GIVEN "cli" CACHE STRING "")
configure(GIVEN "d1" "cli")
configure(GIVEN "d2" "cli")
# Such a folder's value that equals the current default follows later edits.
set(EARLIER "d1" CACHE STRING "")
configure(EARLIER "d1" "d1")
configure(EARLIER "d2" "d2")

