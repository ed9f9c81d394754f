# Test sources that need POSIX, left out of the Windows build by name, each with its reason.
# Included from native/tests/CMakeLists.txt, where it narrows `test_sources`.
set(mireval_posix_only_tests
  "app/command_lanes_test.cpp|its terminal session runs a /bin/sh script in the Linux pseudo terminal"
  "platform/folders_and_files_test.cpp|Linux folder variables (HOME, XDG_CONFIG_HOME, TMPDIR), execute bits, POSIX file modes"
  "platform/process_test.cpp|its fake programs are /bin/sh scripts, and POSIX exit statuses and signals"
  "tools/standins_test.cpp|the Linux stand-ins for cmd and reg (the real programs are tested under windows/)"
  "commands/codex_desktop/codex_desktop_test.cpp|its fake powershell is a /bin/sh script"
  "commands/config/config_formats_test.cpp|reads the files back with python3's TOML reader and configparser"
  "commands/config/user_env_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/env/environment_check_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/env/install_all_software_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/env/package_installs_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/env/path_upkeep_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/env/vendor_installers_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/launchers/desktop_service_test.cpp|its fake tools are /bin/sh scripts run through the Linux stand-ins"
  "commands/launchers/open_terminal_test.cpp|its fake powershell and tools are /bin/sh scripts"
  "commands/skills/skill_archive_test.cpp|ZIP fixtures are written by a python3 script"
  "commands/skills/skill_staging_test.cpp|ZIP fixtures are written by a python3 script, and its deepest tree is one of POSIX's path length"
  "commands/skills/skill_install_test.cpp|its ZIP fixtures are written by a python3 script and their digests by sha256sum"
  "commands/skills/zip_fixture.cpp|ZIP fixtures are written by a python3 script"
  "commands/terminal/terminal_session_test.cpp|the Linux pseudo terminal and a POSIX shell (sessions in ConPTY: windows/terminal_test.cpp)"
  "commands/terminal/terminal_spawn_test.cpp|the Linux pseudo terminal and a POSIX shell (sessions in ConPTY: windows/terminal_test.cpp)"
  "base/minisign_test.cpp|keys and signatures are made with Debian's minisign"
  "platform/pty_test.cpp|the Linux pseudo terminal and a POSIX shell (sessions in ConPTY: windows/terminal_test.cpp)"
  "support/minisign_keys.cpp|keys and signatures are made with Debian's minisign"
  "support/tls_server.cpp|the TLS test server is a python3 front"
  "tools/powershell_standin_test.cpp|the Linux powershell stand-in"
  "webview/plugins/http_plugin_test.cpp|serves its test data from the TLS test server, a python3 front"
  "webview/plugins/shell_test.cpp|records opened addresses through POSIX fakes"
  "webview/plugins/updater_plugin_test.cpp|the TLS test server is a python3 front, and keys and signatures are made with Debian's minisign")

foreach(entry IN LISTS mireval_posix_only_tests)
  string(FIND "${entry}" "|" bar)
  # A ";" inside a reason splits the entry in two: say so instead of leaving out nothing.
  if(bar LESS 1)
    message(FATAL_ERROR "posix_only_tests.cmake: \"${entry}\" is not FILE|REASON (is there a ; in a reason?)")
  endif()
  string(SUBSTRING "${entry}" 0 ${bar} file)
  math(EXPR reason_start "${bar} + 1")
  string(SUBSTRING "${entry}" ${reason_start} -1 reason)
  string(REPLACE "." "\\." file_regex "${file}")
  list(FILTER test_sources EXCLUDE REGEX "/${file_regex}$")
  message(STATUS "Windows tests: leaving out ${file}: ${reason}")
endforeach()
