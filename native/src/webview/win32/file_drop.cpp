#include "webview/win32/file_drop.hpp"

#include <filesystem>

#include "platform/path_text.hpp"
#include "webview/win32/com.hpp"

namespace mireval::webview::win32 {
namespace {

// The paths of the files a drop carried, from the message's additional objects.
Json dropped_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  Json paths = Json::array();
  auto with_objects =
      ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::share(args).query<ICoreWebView2WebMessageReceivedEventArgs2>(
          IID_ICoreWebView2WebMessageReceivedEventArgs2);
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  if (!with_objects || FAILED(with_objects->get_AdditionalObjects(objects.put())) || !objects) return paths;
  UINT32 count = 0;
  if (FAILED(objects->get_Count(&count))) return paths;
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<IUnknown> object;
    if (FAILED(objects->GetValueAtIndex(i, object.put())) || !object) continue;
    auto file = object.query<ICoreWebView2File>(IID_ICoreWebView2File);
    LPWSTR path = nullptr;
    if (!file || FAILED(file->get_Path(&path)) || path == nullptr) continue;
    const std::filesystem::path native(path);
    CoTaskMemFree(path);
    paths.push_back(platform::path_text(native));
  }
  return paths;
}

}  // namespace

void report_drag(Bridge& bridge, const std::string& window_label, const DragMessage& drag,
                 ICoreWebView2WebMessageReceivedEventArgs* args) {
  Json payload;
  switch (drag.kind) {
    case DragMessage::Kind::Enter:
      // The page's drag events name no files before the drop.
      payload = Json{{"paths", Json::array()}, {"position", drag.position}};
      break;
    case DragMessage::Kind::Drop: payload = Json{{"paths", dropped_paths(args)}, {"position", drag.position}}; break;
    case DragMessage::Kind::Over: payload = Json{{"position", drag.position}}; break;
    case DragMessage::Kind::Leave: break;
  }
  bridge.emit_to(window_label, std::string(drag_event_name(drag.kind)), payload);
}

}  // namespace mireval::webview::win32
