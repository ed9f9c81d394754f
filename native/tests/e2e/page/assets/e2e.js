// A small page for the end-to-end tests and the benchmark of the native bridge. It talks to
// the native side only through the framework's internal object.
const native = window.__MIREVAL_INTERNALS__;

function invoke(cmd, args) {
  return native.invoke(cmd, args);
}

async function listen(event, handler) {
  const callback = native.transformCallback(handler);
  const eventId = await invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler: callback });
  return async () => {
    native.unregisterCallback(callback);
    await invoke('plugin:event|unlisten', { event, eventId });
  };
}

function row(label, id, action) {
  const button = document.createElement('button');
  button.id = id;
  button.textContent = label;
  const output = document.createElement('output');
  output.id = id + '-out';
  button.addEventListener('click', async () => {
    output.textContent = '…';
    try {
      output.textContent = await action();
    } catch (error) {
      output.textContent = 'rejected: ' + error;
    }
  });
  return [button, output];
}

// Receives `count` events that a native worker thread emits and reports whether they came in
// order, each exactly once.
async function eventsInOrder(count) {
  const seen = [];
  let done;
  const finished = new Promise((resolve) => (done = resolve));
  const unlisten = await listen('e2e-tick', (e) => {
    seen.push(e.payload.n);
    if (seen.length === count) done();
  });
  await invoke('e2e_emit', { count });
  await Promise.race([finished, new Promise((resolve) => setTimeout(resolve, 20000))]);
  await unlisten();
  for (let i = 0; i < count; i += 1) {
    if (seen[i] !== i) return `out of order at ${i}: ${seen[i]} (${seen.length} received)`;
  }
  return seen.length === count ? `${count} events in order` : `${seen.length} of ${count} events`;
}

// Milliseconds per call of `step`, from a block of ten calls: the page's clock is coarse (whole
// milliseconds), so single calls cannot be timed.
async function perCall(step) {
  const start = performance.now();
  for (let i = 0; i < 10; i += 1) await step();
  return (performance.now() - start) / 10;
}

// The benchmark: command round trips and events against fetches to a loopback server, in
// pairs (a block of calls, then a block of fetches; 10,000 events, then a streamed fetch), so
// that the machine's load weighs on both sides of a pair alike.
async function bench(config) {
  const payload = 'x'.repeat(1024);
  const trips = [];
  const fetches = [];
  for (let pair = 0; pair < 100; pair += 1) {
    trips.push(await perCall(() => invoke('e2e_echo', { text: payload })));
    fetches.push(
      await perCall(async () => {
        await (await fetch(config.fetchUrl + '/echo', { method: 'POST', body: payload })).text();
      }),
    );
  }
  const events = [];
  const streams = [];
  for (let pair = 0; pair < 7; pair += 1) {
    let start = performance.now();
    const result = await eventsInOrder(10000);
    events.push(performance.now() - start);
    if (!result.endsWith('in order')) throw new Error(result);
    start = performance.now();
    const reader = (await fetch(config.fetchUrl + '/lines?count=10000')).body.getReader();
    for (;;) {
      const { done } = await reader.read();
      if (done) break;
    }
    streams.push(performance.now() - start);
  }
  return { trips, fetches, events, streams };
}

// Output of a terminal session whose stand-in shell prints "R", waits for a line and then
// prints its output: listens first, sends the line once "R" is there, and counts what arrives
// until the session ends. Every chunk after "R" must come with the next sequence number. With
// `marks`, it also calls e2e_mark again and again while the output streams: each answer must
// come after the event that the command emitted before answering.
async function receiveTerminalOutput(marks) {
  const id = await invoke('spawn_terminal', { cwd: '', command: null, agent: null, cols: 80, rows: 24 });
  let received = 0;
  let lastSeq = 1;
  let ready = false;
  let ended = false;
  const faults = [];
  let exited;
  const exit = new Promise((resolve) => (exited = resolve));
  const unlistenOutput = await listen(`terminal-output-${id}`, ({ payload }) => {
    if (payload.seq === 1) {
      ready = true;
      return;
    }
    if (payload.seq !== lastSeq + 1) faults.push(`sequence ${payload.seq} after ${lastSeq}`);
    lastSeq = payload.seq;
    received += payload.data.length;
  });
  const unlistenExit = await listen(`terminal-exit-${id}`, () => {
    ended = true;
    exited();
  });
  while (!ready && (await invoke('read_terminal_buffer', { id, afterSeq: 0 })).chunks.length === 0) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  const start = performance.now();
  await invoke('write_terminal', { id, data: '\n' });
  let answers = 0;
  if (marks) {
    let lastMark = 0;
    const unlistenMark = await listen('e2e-mark', ({ payload }) => (lastMark = payload));
    while (!ended) {
      const n = await invoke('e2e_mark', { n: answers + 1 });
      if (lastMark !== n) faults.push(`answer ${n} came before its event (last event ${lastMark})`);
      answers += 1;
    }
    await unlistenMark();
  }
  await exit;
  const ms = performance.now() - start;
  await unlistenOutput();
  await unlistenExit();
  return { ms, received, lastSeq, answers, faults };
}

// The terminal output benchmark: per pair, the output above (the whole file), then the same
// file through a bare console natively.
async function terminalOutputRun(units) {
  const run = await receiveTerminalOutput(false);
  if (run.faults.length) throw new Error(run.faults[0]);
  if (run.received !== units) throw new Error(`${run.received} of ${units} characters arrived`);
  return run.ms;
}

async function benchTerminalOutput(config) {
  const pairs = [];
  // The first pair fills the caches and is not counted.
  for (let pair = -1; pair < config.pairs; pair += 1) {
    const windowMs = await terminalOutputRun(config.units);
    const bareMs = await invoke('bench_bare_pty');
    if (pair >= 0) pairs.push({ windowMs, bareMs });
  }
  return { pairs };
}

// Shows the four file-drop events of the window "main" as lines "type paths", consecutive
// "over" events as one line; their positions go to data-positions.
async function recordFileDrops(output) {
  const lines = [];
  const positions = [];
  for (const [event, type] of [
    ['mireval://drag-enter', 'enter'],
    ['mireval://drag-over', 'over'],
    ['mireval://drag-drop', 'drop'],
    ['mireval://drag-leave', 'leave'],
  ]) {
    const callback = native.transformCallback(({ payload }) => {
      if (payload && payload.position) positions.push([type, payload.position.x, payload.position.y]);
      if (type === 'over' && lines[lines.length - 1] === 'over') return;
      lines.push(payload && payload.paths ? `${type} ${payload.paths.join('|')}` : type);
      output.textContent = lines.join('\n');
      output.dataset.positions = JSON.stringify(positions);
    });
    await invoke('plugin:event|listen', { event, target: { kind: 'Window', label: 'main' }, handler: callback });
  }
}

function plugins(root) {
  root.append(
    ...row('refused plug-in call', 'acl', async () => JSON.stringify(await invoke('plugin:window|set_title', { value: 'x' }))),
  );
  root.append(
    ...row('folder dialog', 'folder', async () =>
      JSON.stringify(await invoke('plugin:dialog|open', { options: { directory: true, multiple: false } })),
    ),
  );
  root.append(
    ...row('clipboard', 'clipboard', async () => {
      const text = 'echo 剪贴板 ' + Date.now();
      await invoke('plugin:clipboard-manager|write_text', { text });
      const back = await invoke('plugin:clipboard-manager|read_text', {});
      return back === text ? 'round trip ok' : `read back ${JSON.stringify(back)} for ${JSON.stringify(text)}`;
    }),
  );
  root.append(...row('version', 'version', async () => await invoke('plugin:app|version', {})));
  const link = document.createElement('a');
  link.id = 'blank-link';
  link.href = 'https://shop.example.com/buy?from=e2e';
  link.target = '_blank';
  link.textContent = 'shop (new window)';
  const fileLink = document.createElement('a');
  fileLink.id = 'blank-file-link';
  fileLink.href = 'file:///etc/passwd';
  fileLink.target = '_blank';
  fileLink.textContent = 'a file (new window)';
  const opener = document.createElement('button');
  opener.id = 'window-open';
  opener.textContent = 'window.open';
  // As a terminal link opens its address.
  opener.addEventListener('click', () => window.open('http://127.0.0.1:9/from-script'));
  root.append(link, ' ', fileLink, ' ', opener);
  const drops = document.createElement('pre');
  drops.id = 'drops';
  drops.style.cssText = 'min-height: 200px; border: 1px dashed gray;';
  root.append(drops);
  recordFileDrops(drops).then(() => (drops.dataset.ready = 'yes'));
}

function show() {
  const root = document.getElementById('root');
  const title = document.createElement('h1');
  title.textContent = 'bridge test page';
  root.append(title);
  root.append(...row('get_platform', 'call', async () => JSON.stringify(await invoke('get_platform'))));
  root.append(...row('missing argument', 'reject', async () => JSON.stringify(await invoke('e2e_echo', {}))));
  root.append(...row('unknown command', 'unknown', async () => JSON.stringify(await invoke('no_such_command'))));
  root.append(...row('events', 'events', () => eventsInOrder(1000)));
  root.append(
    ...row('terminal output', 'terminal-output', async () => {
      const run = await receiveTerminalOutput(true);
      return `${run.received} characters, last sequence ${run.lastSeq}, ${run.answers} answers, faults: ${run.faults.join('; ') || 'none'}`;
    }),
  );
  const stored = document.createElement('output');
  stored.id = 'stored';
  stored.textContent = localStorage.getItem('e2e-key') ?? '(nothing stored)';
  root.append(stored);
  plugins(root);
  root.append(
    ...row('store', 'store', async () => {
      const value = 'stored at ' + new Date().toISOString();
      localStorage.setItem('e2e-key', value);
      return value;
    }),
  );
}

show();
invoke('bench_config').then(
  async (config) => {
    let report;
    try {
      const figures = config.terminalOutput ? await benchTerminalOutput(config.terminalOutput) : await bench(config);
      report = { ok: true, ...figures };
    } catch (error) {
      report = { ok: false, error: String(error) };
    }
    await invoke('bench_report', { report: JSON.stringify(report) });
  },
  () => {},
);
