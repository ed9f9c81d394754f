/*
 * Provides message boxes, file dialogs, the clipboard and program exit. A dialog blocks, so it
 * runs on a thread of its own and hands its outcome to the main thread through UiTasks. The
 * clipboard is used on the calling thread; text read from it is still delivered by a posted task,
 * while a write returns its result directly.
 */
#include "webview/win32/win32_desktop_services.hpp"

#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <thread>

#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/windows/wide.hpp"
#include "webview/win32/com.hpp"

namespace mireval::webview::win32 {
namespace {

// Runs `work` on a thread of its own (a dialog there leaves the main thread's loop running);
// when no thread can be started, `work` is not run and `fallback` runs on the main thread.
template <typename Work, typename Fallback>
void on_own_thread(UiTasks& ui, const char* what, Work work, Fallback fallback) {
  try {
    // The thread is detached and keeps only the pointer `what`, so that must be a string literal
    // or live as long. The inner try is needed because an exception that leaves a thread ends the
    // process.
    std::thread([what, work = std::move(work)]() mutable {
      try {
        work();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "webview: %s failed: %s\n", what, e.what());
      } catch (...) {
        std::fprintf(stderr, "webview: %s failed\n", what);
      }
    }).detach();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webview: cannot start %s: %s\n", what, e.what());
    ui.post(std::move(fallback));
  }
}

std::wstring window_title(HWND window) {
  if (window == nullptr) return L"";
  // One more character for the terminating null: for a title of 5 characters the buffer holds 6,
  // GetWindowTextW returns 5, and the resize drops the rest.
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
  return title;
}

std::string item_path(IShellItem* item) {
  LPWSTR name = nullptr;
  // An item without a file system path gives an empty string, which run_file_dialog removes from
  // its result.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr) return {};
  std::filesystem::path path(name);
  // The shell allocated the name, so the caller frees it, after the path has copied it.
  CoTaskMemFree(name);
  return platform::path_text(path);
}

ComPtr<IShellItem> folder_item(const std::string& path) {
  ComPtr<IShellItem> item;
  if (path.empty()) return item;
  const std::wstring native = platform::path_from_text(path).native();
  if (FAILED(
          SHCreateItemFromParsingName(native.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item.put())))) {
    return nullptr;
  }
  return item;
}

// Sets where the dialog starts: a folder, or (saving) a file name or a path.
void start_in(IFileDialog* dialog, const FileDialog& options) {
  if (options.default_path.empty()) return;
  if (options.kind != FileDialog::Kind::Save) {
    if (auto folder = folder_item(options.default_path)) dialog->SetFolder(folder.get());
    return;
  }
  // For saving, C:\work\notes.txt opens the folder C:\work with notes.txt as the name; a bare
  // notes.txt has no parent, so only the name is set.
  const std::filesystem::path path = platform::path_from_text(options.default_path);
  if (path.has_parent_path()) {
    if (auto folder = folder_item(platform::path_text(path.parent_path()))) dialog->SetFolder(folder.get());
  }
  dialog->SetFileName(path.filename().c_str());
}

// The modal common item dialog, shown on the calling thread; the chosen paths, none when it was
// cancelled.
std::vector<std::string> run_file_dialog(const FileDialog& options, HWND owner) {
  std::vector<std::string> paths;
  const bool save = options.kind == FileDialog::Kind::Save;
  ComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              save ? IID_IFileSaveDialog : IID_IFileOpenDialog,
                              reinterpret_cast<void**>(dialog.put())))) {
    std::fprintf(stderr, "webview: cannot create the file dialog\n");
    return paths;
  }
  FILEOPENDIALOGOPTIONS flags = 0;
  // The dialog's default options are read first and added to; setting only our own flags would
  // switch the defaults off.
  dialog->GetOptions(&flags);
  flags |= FOS_FORCEFILESYSTEM;
  if (options.kind == FileDialog::Kind::OpenFolder) flags |= FOS_PICKFOLDERS;
  if (!save && options.multiple) flags |= FOS_ALLOWMULTISELECT;
  if (save) flags |= FOS_OVERWRITEPROMPT;
  dialog->SetOptions(flags);
  if (!options.title.empty()) dialog->SetTitle(platform::to_wide(options.title).c_str());
  start_in(dialog.get(), options);
  if (FAILED(dialog->Show(owner))) return paths;  // cancelled
  if (save) {
    ComPtr<IShellItem> item;
    if (SUCCEEDED(dialog->GetResult(item.put()))) paths.push_back(item_path(item.get()));
  } else if (auto open = dialog.query<IFileOpenDialog>(IID_IFileOpenDialog)) {
    ComPtr<IShellItemArray> items;
    DWORD count = 0;
    if (SUCCEEDED(open->GetResults(items.put())) && SUCCEEDED(items->GetCount(&count))) {
      for (DWORD i = 0; i < count; ++i) {
        ComPtr<IShellItem> item;
        if (SUCCEEDED(items->GetItemAt(i, item.put()))) paths.push_back(item_path(item.get()));
      }
    }
  }
  std::erase(paths, std::string());
  return paths;
}

// Another program may hold the clipboard open for a moment (clipboard tools and remote-desktop
// clients do): opening it is tried a few times within about 100 ms before it counts as failed.
constexpr int kClipboardAttempts = 5;
// Five attempts have four pauses between them: 4 x 25 = 100 ms. The last failure returns without a
// pause, so the caller can still read its error code.
constexpr DWORD kClipboardPauseMs = 25;

bool open_clipboard(HWND owner) {
  for (int attempt = 1;; ++attempt) {
    if (OpenClipboard(owner)) return true;
    if (attempt == kClipboardAttempts) return false;
    Sleep(kClipboardPauseMs);
  }
}

// No value means that the clipboard could not be opened or held no readable text; empty text is a
// value of its own. The data handle still belongs to the clipboard, so it is unlocked but not
// freed.
std::optional<std::string> clipboard_text(HWND owner) {
  if (!open_clipboard(owner)) return std::nullopt;
  std::optional<std::string> text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = platform::to_utf8(chars);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace

void Win32DesktopServices::show_message(const MessageDialog& dialog, std::function<void()> done) {
  std::wstring title = dialog.title.empty() ? window_title(window_()) : platform::to_wide(dialog.title);
  std::wstring text = platform::to_wide(dialog.message);
  // `done` is copied both into this callback and into the fallback, as only one of them will run,
  // depending on whether the thread starts.
  auto finished = [this, done]() mutable { ui_.post(std::move(done)); };
  // Without an owner: the page does not wait for it, nor does its window.
  on_own_thread(
      ui_, "a message dialog",
      [title = std::move(title), text = std::move(text), finished]() mutable {
        MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        finished();
      },
      done);
}

void Win32DesktopServices::choose_paths(const FileDialog& dialog, std::function<void(std::vector<std::string>)> done) {
  // Read here, before the new thread starts; the dialog is modal to this window.
  HWND owner = window_();
  on_own_thread(
      ui_, "a file dialog",
      [this, dialog, owner, done]() {
        // Stays empty when COM cannot be initialised, so `done` is called in that case too, as
        // after a cancelled dialog.
        std::vector<std::string> paths;
        // The dialog's thread is a single-threaded apartment of its own.
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
          paths = run_file_dialog(dialog, owner);
          CoUninitialize();
        }
        ui_.post([done, paths = std::move(paths)]() mutable { done(std::move(paths)); });
      },
      [done] { done({}); });
}

void Win32DesktopServices::read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
  // The clipboard is read during the call, but `done` runs later from the loop, not inside this
  // call.
  ui_.post([done = std::move(done), text = clipboard_text(window_())]() mutable { done(std::move(text)); });
}

std::expected<void, std::string> Win32DesktopServices::write_clipboard_text(const std::string& text) {
  const std::wstring wide = platform::to_wide(text);
  // Counts the terminating null, which the format requires: "abc" takes (3 + 1) x 2 = 8 bytes.
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  // The clipboard accepts only movable memory, which has to be locked to get an address for the
  // copy.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return std::unexpected("cannot copy the text: " + platform::last_os_error().text());
  void* target = GlobalLock(memory);
  if (target == nullptr) {
    // The error text is taken before GlobalFree, which may change the last error.
    const std::string why = "cannot copy the text: " + platform::last_os_error().text();
    GlobalFree(memory);
    return std::unexpected(why);
  }
  std::memcpy(target, wide.c_str(), bytes);
  GlobalUnlock(memory);
  if (!open_clipboard(window_())) {
    const std::string why = "cannot open the clipboard: " + platform::last_os_error().text();
    GlobalFree(memory);
    return std::unexpected(why);
  }
  std::expected<void, std::string> result;
  // The memory changes owner only when SetClipboardData succeeds, so both failing branches free it
  // themselves.
  if (!EmptyClipboard()) {
    result = std::unexpected("cannot empty the clipboard: " + platform::last_os_error().text());
    GlobalFree(memory);
  } else if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
    result = std::unexpected("cannot put the text on the clipboard: " + platform::last_os_error().text());
    GlobalFree(memory);
  }
  // Once it took the memory, the clipboard owns it.
  CloseClipboard();
  return result;
}

void Win32DesktopServices::exit(int code) { end_(code); }

}  // namespace mireval::webview::win32
