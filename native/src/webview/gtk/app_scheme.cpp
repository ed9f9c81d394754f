#include "webview/gtk/app_scheme.hpp"

#include <string>

#include "webview/gtk/guard.hpp"

namespace mireval::webview::gtk {
namespace {

void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void answer(WebKitURISchemeRequest* request, const EmbeddedPageTable& page) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_uri(uri)) return fail(request, "unknown host: " + uri);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const auto asset = lookup_asset(page, path == nullptr ? "" : path);
  if (!asset) return fail(request, "no page file for " + uri);
  auto plain = decompress_brotli(asset->file->brotli);
  if (!plain) return fail(request, plain.error());
  auto* text = new std::string(std::move(*plain));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

bool is_app_uri(std::string_view uri) {
  if (uri.substr(0, kOrigin.size()) != kOrigin) return false;
  const std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

void register_app_scheme(WebKitWebContext* context, const EmbeddedPageTable& page) {
  webkit_web_context_register_uri_scheme(
      context, "app",
      [](WebKitURISchemeRequest* request, gpointer data) {
        guarded("the page file request", [&] { answer(request, *static_cast<const EmbeddedPageTable*>(data)); });
      },
      const_cast<EmbeddedPageTable*>(&page), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace mireval::webview::gtk
