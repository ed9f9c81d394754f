// terminal-output: a workbench session that cats a large file of numbered lines, measured in
// the real window until the terminal view has drawn the file's last line, against `cat` of the
// same file through a bare pseudo console. A second listener in the page checks what arrived:
// seqs without a gap, the file's bytes exactly, and a drawn tail without gap or repeat.
#pragma once

namespace mireval::bench {

// Runs the pairs (window, bare console) and prints the figures.
void terminal_output();

}  // namespace mireval::bench
