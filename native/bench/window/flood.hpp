// bench-window flood: the workbench of the application itself under floods of output. In one
// window, in this order: the UI process's memory while a shown tab receives 400 MB of an endless
// flood (sampled from outside, against the idle window before it); then in pairs, an echo in the
// shown tab while a hidden tab floods (A) against the same echo with nothing flooding (B), and
// the close of a flooding tab; then Ctrl-C during floods.
#pragma once

namespace mireval::bench {

void flood();

}  // namespace mireval::bench
