// The page side of the bridge, injected before any page script into trusted pages only. Runs inside
// `function (token, windowLabel, origins)`.
'use strict';
if (!origins.includes(window.location.origin) || window.__UVO_INTERNALS__) return;
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.uvo;
if (!handler) return;
const post = handler.postMessage.bind(handler);

const callbacks = new Map();
const listeners = new Map();  // event name -> Map(event id -> callback id)

function transformCallback(callback, once = false) {
  const ids = new Uint32Array(1);
  let id;
  do {
    window.crypto.getRandomValues(ids);
    id = ids[0];
  } while (id === 0 || callbacks.has(id));
  callbacks.set(id, { callback, once });
  return id;
}

function unregisterCallback(id) {
  callbacks.delete(id);
}

function runCallback(id, payload) {
  const entry = callbacks.get(id);
  if (!entry) return;
  if (entry.once) callbacks.delete(id);
  if (typeof entry.callback === 'function') entry.callback(payload);
}

async function invoke(cmd, args = {}, options = undefined) {
  void options;
  let text;
  try {
    text = JSON.stringify({ token, cmd, payload: args === undefined ? {} : args });
  } catch (error) {
    throw 'invalid args: ' + (error && error.message ? error.message : String(error));
  }
  const reply = JSON.parse(await post(text));
  if (!reply.ok) throw reply.error;
  if (cmd === 'plugin:event|listen' && args && typeof args.handler === 'number') {
    if (!listeners.has(args.event)) listeners.set(args.event, new Map());
    listeners.get(args.event).set(reply.value, args.handler);
  }
  return reply.value;
}

function unregisterListener(event, eventId) {
  const forEvent = listeners.get(event);
  if (!forEvent || !forEvent.has(eventId)) return;
  unregisterCallback(forEvent.get(eventId));
  forEvent.delete(eventId);
}

const metadata = Object.freeze({
  currentWindow: Object.freeze({ label: windowLabel }),
  currentWebview: Object.freeze({ windowLabel, label: windowLabel }),
});
const internals = Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback, metadata });
const fixed = (value) => ({ value, writable: false, enumerable: false, configurable: false });
Object.defineProperty(window, '__UVO_INTERNALS__', fixed(internals));
Object.defineProperty(window, '__UVO__', fixed(internals));
Object.defineProperty(window, '__UVO_EVENT_INTERNALS__', fixed(Object.freeze({ unregisterListener })));
