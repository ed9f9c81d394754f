#include "webview/gtk/file_drop.hpp"

#include "webview/file_drop_events.hpp"
#include "webview/gtk/guard.hpp"

namespace mireval::webview::gtk {
namespace {

struct DropState {
  std::string label;
  Bridge* bridge = nullptr;
  bool entered = false;   // drag-enter sent for this drag
  bool dropping = false;  // the data asked for is the drop's
  bool leave_pending = false;
};

bool carries_files(GdkDragContext* context) {
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
  }
  return false;
}

void request_paths(GtkWidget* widget, GdkDragContext* context, guint time) {
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
}

Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

Json paths_of(GtkSelectionData* data) {
  Json paths = Json::array();
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uris != nullptr && *uri != nullptr; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.push_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  gboolean handled = FALSE;
  guarded("a file drag", [&] {
    auto& state = *static_cast<DropState*>(data);
    if (!carries_files(context)) return;
    state.leave_pending = false;
    if (!state.entered) {
      state.entered = true;
      state.dropping = false;
      request_paths(widget, context, time);
    } else {
      state.bridge->emit_to(state.label, kDragOverEvent, Json{{"position", position(x, y)}});
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    handled = TRUE;
  });
  return handled;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  gboolean handled = FALSE;
  guarded("a file drop", [&] {
    auto& state = *static_cast<DropState*>(data);
    if (!carries_files(context)) return;
    state.leave_pending = false;
    state.dropping = true;
    request_paths(widget, context, time);
    handled = TRUE;
  });
  return handled;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  guarded("the dropped files", [&] {
    auto& state = *static_cast<DropState*>(data);
    if (!carries_files(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const Json payload{{"paths", paths_of(selection)}, {"position", position(x, y)}};
    if (state.dropping) {
      state.entered = false;
      state.dropping = false;
      state.bridge->emit_to(state.label, kDragDropEvent, payload);
      gtk_drag_finish(context, TRUE, FALSE, time);
    } else {
      state.bridge->emit_to(state.label, kDragEnterEvent, payload);
    }
  });
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  guarded("a file drag leaving", [&] {
    auto& state = *static_cast<DropState*>(data);
    if (!carries_files(context) || !state.entered) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // GTK sends a leave just before a drop too: only a leave that no drop follows counts.
    state.leave_pending = true;
    g_idle_add(
        [](gpointer data) -> gboolean {
          guarded("a file drag leaving", [&] {
            auto& s = *static_cast<DropState*>(data);
            if (!s.leave_pending) return;
            s.leave_pending = false;
            s.entered = false;
            s.bridge->emit_to(s.label, kDragLeaveEvent, Json(nullptr));
          });
          return G_SOURCE_REMOVE;
        },
        &state);
  });
}

}  // namespace

void enable_file_drop(GtkWidget* view, const std::string& window_label, Bridge& bridge) {
  // Lives as long as the process: the view's signals may fire until the very end.
  auto* state = new DropState{window_label, &bridge};
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
}

}  // namespace mireval::webview::gtk
