# Test sources that need POSIX, left out of the Windows build by name, each with its reason.
# Included from native/tests/CMakeLists.txt, where it narrows `test_sources`.
set(mireval_posix_only_tests
  "platform/folders_and_files_test.cpp|Linux folder variables (HOME, XDG_CONFIG_HOME, TMPDIR), execute bits, POSIX file modes"
  "platform/process_test.cpp|its fake programs are /bin/sh scripts, and POSIX exit statuses and signals"
  "tools/standins_test.cpp|the Linux stand-ins for cmd and reg (the real programs are tested under windows/)")

foreach(entry IN LISTS mireval_posix_only_tests)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} file)
  math(EXPR reason_start "${bar} + 1")
  string(SUBSTRING "${entry}" ${reason_start} -1 reason)
  string(REPLACE "." "\\." file_regex "${file}")
  list(FILTER test_sources EXCLUDE REGEX "/${file_regex}$")
  message(STATUS "Windows tests: leaving out ${file}: ${reason}")
endforeach()
