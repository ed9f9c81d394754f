#include "tools/invoke/harness.hpp"

int main(int argc, char** argv) { return mireval::tools::run_invoke(argc, argv, mireval::app::CommandTable::global()); }
