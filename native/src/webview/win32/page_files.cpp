/*
 * Answers the web view's requests for page files from the table embedded in the program. The
 * requested address is reduced to a local path, the path is looked up, the Brotli data is unpacked
 * and the bytes go back with their content type. An address that yields no local path gets no
 * response here and is left to the engine.
 */
#include "webview/win32/page_files.hpp"

#include <shlwapi.h>

#include <cstdio>
#include <string>

#include "platform/windows/wide.hpp"
#include "webview/win32/page_channel.hpp"

namespace mireval::webview::win32 {
namespace {

ComPtr<ICoreWebView2WebResourceResponse> response(ICoreWebView2Environment* environment, IStream* content, int status,
                                                  const wchar_t* reason, const std::string& headers) {
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  if (FAILED(environment->CreateWebResourceResponse(content, status, reason, platform::to_wide(headers).c_str(),
                                                    answer.put()))) {
    // Null means that not even an error response could be built; answer_page_request then sets no
    // response.
    return nullptr;
  }
  return answer;
}

ComPtr<ICoreWebView2WebResourceResponse> page_response(ICoreWebView2Environment* environment,
                                                       const EmbeddedPageTable& page, const std::string& path) {
  const auto asset = lookup_asset(page, path);
  if (!asset) return response(environment, nullptr, 404, L"Not Found", "");
  auto plain = decompress_brotli(asset->file->brotli);
  if (!plain) {
    std::fprintf(stderr, "webview: cannot decode the page file %s: %s\n", path.c_str(), plain.error().c_str());
    return response(environment, nullptr, 500, L"Internal Server Error", "");
  }
  // SHCreateMemStream makes its own copy of the bytes, so `plain` may end with this function
  // although the engine reads the stream later.
  auto stream = ComPtr<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(plain->data()), static_cast<UINT>(plain->size())));
  if (!stream) return response(environment, nullptr, 500, L"Internal Server Error", "");
  return response(environment, stream.get(), 200, L"OK", "Content-Type: " + asset->content_type);
}

}  // namespace

void answer_page_request(ICoreWebView2Environment* environment, const EmbeddedPageTable& page,
                         ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR uri = nullptr;
  if (FAILED(request->get_Uri(&uri))) return;
  const auto path = local_request_path(taken_text(uri));
  if (!path) return;
  if (auto answer = page_response(environment, page, *path)) args->put_Response(answer.get());
}

}  // namespace mireval::webview::win32
