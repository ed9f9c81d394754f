// Files dropped on the window: the DOM's drop event carries no paths, so the view's GTK
// drag-and-drop is taken over for file lists and reported to the page as the window's
// mireval://drag-enter, drag-over, drag-drop and drag-leave events.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "webview/bridge.hpp"

namespace mireval::webview::gtk {

void enable_file_drop(GtkWidget* view, const std::string& window_label, Bridge& bridge);

}  // namespace mireval::webview::gtk
