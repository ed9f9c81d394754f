#include "webview/gtk/gtk_desktop_services.hpp"

#include <memory>

#include "webview/gtk/guard.hpp"

namespace mireval::webview::gtk {
namespace {

template <typename Fn>
gpointer boxed(Fn fn) {
  return new Fn(std::move(fn));
}

GtkFileChooserAction action_of(FileDialog::Kind kind) {
  switch (kind) {
    case FileDialog::Kind::OpenFolder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialog::Kind::Save: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case FileDialog::Kind::OpenFile: break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

void start_in(GtkFileChooser* chooser, const FileDialog& dialog) {
  if (dialog.default_path.empty()) return;
  if (dialog.kind != FileDialog::Kind::Save) {
    gtk_file_chooser_set_current_folder(chooser, dialog.default_path.c_str());
  } else if (dialog.default_path.find('/') == std::string::npos) {
    gtk_file_chooser_set_current_name(chooser, dialog.default_path.c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, dialog.default_path.c_str());
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* name = names; name != nullptr; name = name->next) {
    paths.emplace_back(static_cast<const char*>(name->data));
    g_free(name->data);
  }
  g_slist_free(names);
  return paths;
}

}  // namespace

void GtkDesktopServices::show_message(const MessageDialog& dialog, std::function<void()> done) {
  GtkWidget* box = gtk_message_dialog_new(parent_(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                          "%s", dialog.message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());
  using Done = std::function<void()>;
  g_signal_connect_data(
      box, "response", G_CALLBACK(+[](GtkDialog* self, gint, gpointer data) {
        guarded("closing a message dialog", [&] { (*static_cast<Done*>(data))(); });
        gtk_widget_destroy(GTK_WIDGET(self));
      }),
      boxed(std::move(done)), +[](gpointer data, GClosure*) { delete static_cast<Done*>(data); }, GConnectFlags(0));
  gtk_widget_show(box);
}

void GtkDesktopServices::choose_paths(const FileDialog& dialog, std::function<void(std::vector<std::string>)> done) {
  const bool save = dialog.kind == FileDialog::Kind::Save;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(dialog.title.empty() ? nullptr : dialog.title.c_str(),
                                                             parent_(), action_of(dialog.kind), nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, !save && dialog.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  start_in(chooser, dialog);
  using Done = std::function<void(std::vector<std::string>)>;
  g_signal_connect_data(
      native, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
        guarded("closing a file dialog", [&] {
          std::vector<std::string> paths;
          if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(self));
          (*static_cast<Done*>(data))(std::move(paths));
        });
        // Released after this emission: the signal is still running on it.
        g_idle_add(
            +[](gpointer dialog) -> gboolean {
              g_object_unref(dialog);
              return G_SOURCE_REMOVE;
            },
            self);
      }),
      boxed(std::move(done)), +[](gpointer data, GClosure*) { delete static_cast<Done*>(data); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkDesktopServices::read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  gtk_clipboard_request_text(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      +[](GtkClipboard*, const gchar* text, gpointer data) {
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        guarded("reading the clipboard",
                [&] { (*callback)(text == nullptr ? std::nullopt : std::optional<std::string>(text)); });
      },
      boxed(std::move(done)));
}

// GTK takes the text in every case: the clipboard is offered from this process on request.
std::expected<void, std::string> GtkDesktopServices::write_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
  return {};
}

void GtkDesktopServices::exit(int code) {
  exit_code_ = code;
  gtk_main_quit();
}

}  // namespace mireval::webview::gtk
