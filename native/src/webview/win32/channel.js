// The WebView2 channel of the injected script. chrome.webview.postMessage answers nothing, so
// each call carries an id, {"id", "cmd", "payload"} as one text, and the native side answers by
// running window.__MIREVAL_INTERNALS__.answer(id, reply) in the page.
//
// Files dragged over the view: the view's own windows take the drag, so its DOM events are what
// there is. They become messages {"drag": "enter" | "over" | "drop" | "leave", "position"}; the
// drop's files travel as the message's additional objects, whose paths the native side reads.
(function () {
  const webview = window.chrome && window.chrome.webview;
  const pending = new Map();
  let nextId = 1;

  function answer(id, reply) {
    const resolve = pending.get(id);
    if (!resolve) return;
    pending.delete(id);
    resolve(reply);
  }

  function send(message) {
    const id = nextId++;
    const text = JSON.stringify({ id, cmd: message.cmd, payload: message.payload });
    return new Promise((resolve) => {
      pending.set(id, resolve);
      try {
        webview.postMessage(text);
      } catch (error) {
        pending.delete(id);
        throw error;
      }
    });
  }

  function carriesFiles(event) {
    const types = event.dataTransfer && event.dataTransfer.types;
    return Boolean(types) && Array.prototype.indexOf.call(types, 'Files') >= 0;
  }

  function position(event) {
    return { x: event.clientX, y: event.clientY };
  }

  function postDrag(kind, event, files) {
    const message = kind === 'leave' ? { drag: kind } : { drag: kind, position: position(event) };
    if (files) webview.postMessageWithAdditionalObjects(JSON.stringify(message), files);
    else webview.postMessage(JSON.stringify(message));
  }

  // A drag crosses the page's elements one by one; it is on the view from its first enter to the
  // leave that matches it.
  function watchFileDrags() {
    let depth = 0;
    window.addEventListener('dragenter', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      if (depth++ === 0) postDrag('enter', event);
    }, true);
    window.addEventListener('dragover', (event) => {
      if (!carriesFiles(event)) return;
      // Without this the view refuses the drop.
      event.preventDefault();
      postDrag('over', event);
    }, true);
    window.addEventListener('dragleave', (event) => {
      if (!carriesFiles(event) || depth === 0) return;
      if (--depth === 0) postDrag('leave', event);
    }, true);
    window.addEventListener('drop', (event) => {
      if (!carriesFiles(event)) return;
      // The view would otherwise open the file in place of the page.
      event.preventDefault();
      depth = 0;
      postDrag('drop', event, event.dataTransfer.files);
    }, true);
  }

  if (webview) watchFileDrags();
  return { available: Boolean(webview), send, internals: { answer } };
})()
