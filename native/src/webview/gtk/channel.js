// The WebKitGTK channel of the injected script: each call is one text message to the script
// message handler "mireval", whose reply promise carries the answer text.
(function () {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.mireval;
  return {
    available: Boolean(handler),
    send(message) {
      return handler.postMessage(JSON.stringify(message)).then((text) => {
        try {
          return JSON.parse(text);
        } catch (error) {
          throw 'invalid answer from the native side: ' + String(error);
        }
      });
    },
    internals: {},
  };
})()
