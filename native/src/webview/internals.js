// The engine-independent part of the framework's injected script. It is a function of the
// backend's channel, an object {available, send(message), internals}: send posts one call
// message {cmd, payload} to the native side and answers a Promise of its reply {ok, value} or
// {ok, false, error}; internals holds members the backend's native side calls besides deliver.
// The script defines the one internal object window.__MIREVAL_INTERNALS__ (docs/bridge.md).
(function (channel) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__MIREVAL_INTERNALS__')) return;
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
      if (!channel.available) {
        reject('the native bridge is not available on this page');
        return;
      }
      let reply;
      try {
        reply = channel.send({ cmd, payload: args === undefined || args === null ? {} : args });
      } catch (error) {
        reject(String(error));
        return;
      }
      reply.then(
        (answer) => {
          if (answer.ok) resolve(answer.value);
          else reject(answer.error);
        },
        (error) => reject(String(error)),
      );
    });
  }

  Object.defineProperty(window, '__MIREVAL_INTERNALS__', {
    value: Object.freeze({ ...channel.internals, invoke, transformCallback, unregisterCallback, deliver }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})
