// The application's entry: everything happens in run.
#include <string>
#include <vector>

#include "app/startup.hpp"
#include "generated/embedded_page.hpp"
#include "platform/program_io.hpp"

int main(int argc, char** argv) {
  // The arguments as UTF-8 (on Windows argv holds the ANSI code page); a restart passes them on.
  std::vector<std::string> arguments = mireval::platform::program_arguments(argc, argv);
  std::vector<char*> pointers;
  for (auto& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  mireval::app::run_and_exit(mireval::generated::embedded_page(), static_cast<int>(arguments.size()), pointers.data(),
                             mireval::webview::run_application);
}
