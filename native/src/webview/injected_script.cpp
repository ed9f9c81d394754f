#include "webview/injected_script.hpp"

namespace mireval::webview {

std::string_view injected_script() {
  static constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__MIREVAL_INTERNALS__')) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.mireval;
  const callbacks = new Map();
  let nextId = 1;

  function transformCallback(fn, once = false) {
    const id = nextId++;
    callbacks.set(id, { fn, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function deliver(batch) {
    for (const [id, value] of batch) {
      const entry = callbacks.get(id);
      if (!entry) continue;
      if (entry.once) callbacks.delete(id);
      try {
        entry.fn(value);
      } catch (error) {
        console.error(error);
      }
    }
  }

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = JSON.stringify({ cmd, payload: args === undefined || args === null ? {} : args });
      } catch (error) {
        reject(String(error));
        return;
      }
      if (!handler) {
        reject('the native bridge is not available on this page');
        return;
      }
      handler.postMessage(text).then(
        (answer) => {
          let reply;
          try {
            reply = JSON.parse(answer);
          } catch (error) {
            reject('invalid answer from the native side: ' + String(error));
            return;
          }
          if (reply.ok) resolve(reply.value);
          else reject(reply.error);
        },
        (error) => reject(String(error)),
      );
    });
  }

  Object.defineProperty(window, '__MIREVAL_INTERNALS__', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, deliver }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
)JS";
  return kScript;
}

}  // namespace mireval::webview
