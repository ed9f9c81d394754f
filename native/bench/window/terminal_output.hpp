// terminal-output: a workbench session that cats a large file of numbered lines, measured in
// the real window until the terminal view has drawn the file's last line, against `cat` of the
// same file through a bare pseudo console. A second listener in the page checks what arrived:
// seqs without a gap, the file's bytes exactly, and a drawn tail without gap or repeat.
#pragma once

#include <cstddef>
#include <string>

namespace mireval::bench {

// The watched window's query that drives the page: it starts Claude (a fake that cats the
// file) in `folder` and answers "ok SECONDS BYTES SEQS ROWS" or "failed REASON".
std::string terminal_output_query(std::size_t lines, const std::string& folder);

// Runs the pairs (window, bare console) and prints the figures.
void terminal_output();

}  // namespace mireval::bench
