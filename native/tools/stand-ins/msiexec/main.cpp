// Linux stand-in for Windows' msiexec: there is no Windows Installer here, so every package
// fails the way msiexec fails for a package it cannot open.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Windows Installer is not available on this system\n");
  return 1620;
}
