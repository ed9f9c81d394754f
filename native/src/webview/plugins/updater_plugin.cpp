#include "webview/plugins/updater_plugin.hpp"

#include <fmt/format.h>

#include <chrono>
#include <memory>

#include "base/base64.hpp"
#include "base/http_status.hpp"
#include "base/minisign.hpp"
#include "base/url.hpp"
#include "platform/http_client.hpp"
#include "platform/update_package.hpp"
#include "webview/background.hpp"
#include "webview/bridge.hpp"
#include "webview/call_args.hpp"
#include "webview/plugins/update_manifest.hpp"

namespace mireval::webview {
namespace {

constexpr std::chrono::seconds kManifestTimeout{30};
constexpr std::size_t kMaxManifestBytes = 1 << 20;
constexpr std::size_t kMaxPackageBytes = std::size_t{1} << 30;

struct UpdateResource : Resource {
  UpdateOffer offer;
};

// A downloaded package whose signature held; only such packages are ever installed.
struct VerifiedPackage : Resource {
  std::string bytes;
  std::int64_t update_rid = 0;
};

// Redirects of the updater's requests stay on https.
std::optional<std::string> https_only(const std::string& url) {
  auto parts = base::parse_url(url);
  if (!parts || parts->scheme != "https") return fmt::format("the updater refuses the redirect to {}", url);
  return std::nullopt;
}

std::expected<base::MinisignPublicKey, std::string> public_key(const std::string& pubkey) {
  if (pubkey.empty()) {
    return std::unexpected(std::string(
        "this build has no update public key (UPDATE_PUBKEY), so no update package can be verified or installed"));
  }
  const auto file = base::base64_decode(pubkey);
  if (!file) return std::unexpected(std::string("the update public key of this build is not base64 text"));
  auto key = base::parse_minisign_public_key(*file);
  if (!key) return std::unexpected("the update public key of this build is invalid: " + key.error());
  return key;
}

// One endpoint asked: the offer, nothing (no newer version), or why it failed.
std::expected<std::optional<UpdateOffer>, std::string> ask_endpoint(const std::string& endpoint,
                                                                    const std::string& app_version,
                                                                    const SemanticVersion& current) {
  auto url = update_endpoint_url(endpoint, platform::update_target(), platform::update_arch(), app_version);
  if (!url) return std::unexpected(url.error());
  platform::HttpRequest request;
  request.url = *url;
  request.headers = {{"Accept", "application/json"}};
  request.total_timeout = kManifestTimeout;
  request.check_redirect = https_only;
  std::string body;
  auto head = platform::http_stream(request, {}, [&](std::string_view piece) {
    body.append(piece);
    return body.size() <= kMaxManifestBytes;
  });
  if (!head) return std::unexpected(head.error().message);
  if (body.size() > kMaxManifestBytes) return std::unexpected(std::string("the update manifest is too large"));
  if (head->status == 204) return std::optional<UpdateOffer>();
  if (head->status != 200) return std::unexpected("the update endpoint answered " + base::status_text(head->status));
  const std::string key = fmt::format("{}-{}", platform::update_target(), platform::update_arch());
  return read_update_manifest(body, key, current);
}

// Downloads and verifies the offer's package, reporting progress on `channel`.
std::expected<std::string, std::string> fetch_package(const UpdateOffer& offer, const std::string& pubkey,
                                                      const Channel& channel) {
  auto key = public_key(pubkey);
  if (!key) return std::unexpected(key.error());
  const auto signature_file = base::base64_decode(offer.signature);
  if (!signature_file) return std::unexpected(std::string("the update's signature is not base64 text"));
  if (https_only(offer.url)) return std::unexpected("the update package must be fetched over https: " + offer.url);

  platform::HttpRequest request;
  request.url = offer.url;
  request.check_redirect = https_only;
  std::string bytes;
  bool too_large = false;
  auto head = platform::http_stream(
      request,
      [&](const platform::HttpResponseHead& head) {
        if (head.status != 200) return false;
        Json length = nullptr;
        if (auto text = head.header("content-length")) {
          try {
            length = std::stoull(*text);
          } catch (...) {
          }
        }
        channel.send(Json{{"event", "Started"}, {"data", {{"contentLength", length}}}});
        return true;
      },
      [&](std::string_view piece) {
        if (bytes.size() + piece.size() > kMaxPackageBytes) {
          too_large = true;
          return false;
        }
        bytes.append(piece);
        channel.send(Json{{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
        return true;
      });
  if (!head) return std::unexpected(head.error().message);
  if (head->status != 200)
    return std::unexpected("the update package download answered " + base::status_text(head->status));
  if (too_large) return std::unexpected(std::string("the update package is larger than 1 GiB"));
  channel.send(Json{{"event", "Finished"}});
  if (auto verified = base::minisign_verify(bytes, *signature_file, *key); !verified) {
    return std::unexpected("the update package's signature is not valid: " + verified.error());
  }
  return bytes;
}

}  // namespace

UpdaterPlugin::UpdaterPlugin(std::function<void()> end_application) : end_application_(std::move(end_application)) {}

void UpdaterPlugin::setup(const PluginSetup& setup) {
  app_version_ = setup.app_version;
  if (!setup.settings.is_object()) return;
  if (auto it = setup.settings.find("endpoints"); it != setup.settings.end() && it->is_array()) {
    for (const Json& endpoint : *it) {
      if (endpoint.is_string()) endpoints_.push_back(endpoint.get<std::string>());
    }
  }
  if (auto it = setup.settings.find("pubkey"); it != setup.settings.end() && it->is_string()) {
    pubkey_ = it->get<std::string>();
  }
}

bool UpdaterPlugin::handle(PluginCall& call) {
  if (call.command == "check") {
    check(call);
  } else if (call.command == "download") {
    download(call, false);
  } else if (call.command == "download_and_install") {
    download(call, true);
  } else if (call.command == "install") {
    install(call);
  } else {
    return false;
  }
  return true;
}

void UpdaterPlugin::check(PluginCall& call) {
  const auto current = parse_semantic_version(app_version_);
  if (!current) return call.respond(error_answer("the application's version is not a semantic version"));
  if (endpoints_.empty()) return call.respond(error_answer("no update endpoint is configured"));
  Bridge& bridge = call.bridge;
  Responder respond = call.respond;
  jobs_.run(
      "the update check",
      [&bridge, respond, endpoints = endpoints_, version = app_version_, current = *current] {
        std::string failure;
        for (const std::string& endpoint : endpoints) {
          auto offer = ask_endpoint(endpoint, version, current);
          if (!offer) {
            // A configuration fault is the build's, not this endpoint's: no other is asked.
            if (offer.error() == kInsecureEndpointText) return respond(error_answer(offer.error()));
            failure = offer.error();
            continue;
          }
          if (!*offer) return respond(ok_answer(nullptr));
          auto update = std::make_shared<UpdateResource>();
          update->offer = std::move(**offer);
          const UpdateOffer& o = update->offer;
          Json record{{"rid", 0},
                      {"currentVersion", version},
                      {"version", o.version},
                      {"date", o.date ? Json(*o.date) : Json()},
                      {"body", o.notes ? Json(*o.notes) : Json()},
                      {"rawJson", o.raw}};
          record["rid"] = bridge.resources().add(update);
          return respond(ok_answer(record));
        }
        respond(error_answer(failure));
      },
      [&] { respond(error_answer("unable to start the update check's thread")); });
}

void UpdaterPlugin::download(PluginCall& call, bool then_install) {
  CallArgs in(call.command, call.payload);
  const Json* on_event = in.value("onEvent");
  auto channel = on_event != nullptr ? call.bridge.channel_from(*on_event) : std::nullopt;
  if (!channel) in.reject("onEvent", "a message channel");
  const auto rid = in.id("rid", "an update id");
  if (!in) return call.respond(error_answer(in.error()));
  auto update = call.bridge.resources().get<UpdateResource>(rid);
  if (!update) return call.respond(error_answer(fmt::format("resource id {} is invalid", rid)));
  Bridge& bridge = call.bridge;
  Responder respond = call.respond;
  jobs_.run(
      "the update download",
      [this, &bridge, respond, update, rid, channel = *channel, then_install, pubkey = pubkey_] {
        auto bytes = fetch_package(update->offer, pubkey, channel);
        if (!bytes) return respond(error_answer(bytes.error()));
        if (then_install) {
          if (auto handed = platform::hand_over_update_package(*bytes); !handed) {
            return respond(error_answer(handed.error()));
          }
          respond(ok_answer(nullptr));
          return end_application_();
        }
        auto package = std::make_shared<VerifiedPackage>();
        package->bytes = std::move(*bytes);
        package->update_rid = rid;
        respond(ok_answer(bridge.resources().add(package)));
      },
      [&] { respond(error_answer("unable to start the update download's thread")); });
}

void UpdaterPlugin::install(PluginCall& call) {
  CallArgs in(call.command, call.payload);
  const auto update_rid = in.id("updateRid", "an update id");
  const auto bytes_rid = in.id("bytesRid", "a package id");
  if (!in) return call.respond(error_answer(in.error()));
  auto update = call.bridge.resources().get<UpdateResource>(update_rid);
  if (!update) return call.respond(error_answer(fmt::format("resource id {} is invalid", update_rid)));
  auto package = call.bridge.resources().get<VerifiedPackage>(bytes_rid);
  if (!package || package->update_rid != update_rid) {
    return call.respond(error_answer(fmt::format("resource id {} is invalid", bytes_rid)));
  }
  Responder respond = call.respond;
  jobs_.run(
      "the update install",
      [this, respond, package] {
        if (auto handed = platform::hand_over_update_package(package->bytes); !handed) {
          return respond(error_answer(handed.error()));
        }
        respond(ok_answer(nullptr));
        end_application_();
      },
      [&] { respond(error_answer("unable to start the update install's thread")); });
}

}  // namespace mireval::webview
