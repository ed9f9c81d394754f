// The updater plug-in: looks for a newer version at the update endpoint, downloads its package
// with progress messages, checks the package's minisign signature against the build's public
// key, and hands a genuine package to the system's installer, after which the application ends.
//   check {} -> null or {rid, currentVersion, version, date, body, rawJson}
//   download {onEvent: channel, rid} -> package id; the channel receives
//     {event: "Started", data: {contentLength}}, {event: "Progress", data: {chunkLength}}..., {event: "Finished"}
//   install {updateRid, bytesRid} -> null (on Windows the application ends instead)
//   download_and_install {onEvent, rid} -> both in one call
// Settings (the application's "updater" entry): "endpoints", a list of https addresses with
// "{{target}}", "{{arch}}" and "{{current_version}}"; "pubkey", base64 of a minisign public-key
// file (empty: updates are found but none is installed).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "webview/background.hpp"
#include "webview/plugin.hpp"

namespace mireval::webview {

class UpdaterPlugin : public Plugin {
 public:
  // `end_application` ends the process once an installer has taken the package over.
  explicit UpdaterPlugin(std::function<void()> end_application);
  std::string_view name() const override { return "updater"; }
  void setup(const PluginSetup& setup) override;
  bool handle(PluginCall& call) override;

 private:
  void check(PluginCall& call);
  void download(PluginCall& call, bool then_install);
  void install(PluginCall& call);

  std::function<void()> end_application_;
  std::vector<std::string> endpoints_;
  std::string pubkey_;
  std::string app_version_;
  BackgroundJobs jobs_;  // last: waited for before the members above go
};

}  // namespace mireval::webview
