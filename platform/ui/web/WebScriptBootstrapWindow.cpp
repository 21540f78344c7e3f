// The script side's window: location, history, navigator, console, timers, URLSearchParams,
// Headers, fetch and XMLHttpRequest, the globals a page sees and the hooks the engine calls;
// it closes the scope the opening part (WebScriptBootstrap.cpp) began. Apart as what a page
// reaches beyond its document.

#include "platform/ui/web/WebScriptBootstrapParts.h"

namespace platform {

// Returns script text that builds the page's window objects over the host object q and closes the
// enclosing function, so it must come last. fetch and XMLHttpRequest share send, which passes
// headers as JSON and parses the answer; fetch rejects only on answer.error, so a 404 resolves
// with ok false. XMLHttpRequest's open and abort each advance _sent, so an answer holding an older
// ticket is dropped. URLSearchParams bodies go through formEncode, where "a b!" becomes "a%20b!"
// and then "a+b%21". Globals are installed together at the end, location as an accessor so that
// assigning to it navigates.
const char* webScriptBootstrapWindow() {
  return R"JS(
function urlParts() {
  const href = handed(q.location());
  const m = /^([a-zA-Z][\w+.-]*:)(?:\/\/([^/?#]*))?([^?#]*)(\?[^#]*)?(#.*)?$/.exec(href) || [];
  const host = m[2] || "";
  const colon = host.lastIndexOf(":");
  return {
    href: href, protocol: m[1] || "", host: host,
    hostname: colon > 0 && host[0] !== "[" ? host.slice(0, colon) : host,
    port: colon > 0 ? host.slice(colon + 1) : "",
    pathname: m[3] || "", search: m[4] && m[4] !== "?" ? m[4] : "", hash: m[5] && m[5] !== "#" ? m[5] : "",
  };
}
const location = {
  get href() { return handed(q.location()); },
  set href(v) { q.navigate(String(v), 5, "GET", ""); },
  get protocol() { return urlParts().protocol; },
  get host() { return urlParts().host; },
  get hostname() { return urlParts().hostname; },
  get port() { return urlParts().port; },
  get pathname() { return urlParts().pathname; },
  get search() { return urlParts().search; },
  get hash() { return urlParts().hash; },
  set hash(v) { v = String(v); q.navigate(v[0] === "#" ? v : "#" + v, 5, "GET", ""); },
  get origin() { return q.origin(); },
  assign(v) { q.navigate(String(v), 5, "GET", ""); },
  replace(v) { q.navigate(String(v), 5, "GET", ""); },
  reload() { q.reload(); },
  toString() { return handed(q.location()); },
};
const history = {
  back() { q.historyGo(-1); },
  forward() { q.historyGo(1); },
  go(n) { q.historyGo(Number(n) || 0); },
  get length() { return q.historyLength(); },
};
const navigator = {
  get userAgent() { return q.userAgent(); },
  language: "zh-CN",
  languages: ["zh-CN", "en"],
  cookieEnabled: true,
  onLine: true,
  platform: "Linux",
};

function text(args) { return Array.prototype.map.call(args, a => typeof a === "string" ? a : String(a)).join(" "); }
const console = {
  log() { q.log("log", text(arguments)); },
  info() { q.log("info", text(arguments)); },
  debug() { q.log("debug", text(arguments)); },
  warn() { q.log("warn", text(arguments)); },
  error() { q.log("error", text(arguments)); },
};

function timerHandler(handler, args) {
  if (typeof handler === "function") return function () { handler.apply(globalThis, args); };
  const code = String(handler);
  return function () { (0, eval)(code); };
}
function setTimeout(handler, ms, ...args) { return q.setTimer(timerHandler(handler, args), Number(ms) || 0, false); }
function setInterval(handler, ms, ...args) { return q.setTimer(timerHandler(handler, args), Number(ms) || 0, true); }
function clearTimeout(id) { if (id !== undefined && id !== null) q.clearTimer(Number(id) || 0); }

// What encodeURIComponent leaves that a form escapes, and its space, written out in one pass
// rather than by replacing with patterns: a pattern's replace goes through the caps on
// built-in calls, which cost each page's forms and check nothing here (what this makes is
// never longer than the encoded text).
// Taken now, before any of the page's scripts: a page that replaces them changes no form.
const formEscapes = Object.freeze({ __proto__: null, "!": "%21", "'": "%27", "(": "%28", ")": "%29", "~": "%7E" });
const formApply = Reflect.apply;
const formSlice = String.prototype.slice;
function formEncode(s) {
  const encoded = encodeURIComponent(s);
  let out = "";
  let from = 0;
  for (let i = 0; i < encoded.length; ++i) {
    const c = encoded[i];
    // Each "%" the encoding wrote begins an escape of three characters.
    const put = c === "%" ? (encoded[i + 1] === "2" && encoded[i + 2] === "0" ? "+" : undefined) : formEscapes[c];
    const length = c === "%" ? 3 : 1;
    if (put !== undefined) {
      out += formApply(formSlice, encoded, [from, i]) + put;
      from = i + length;
    }
    i += length - 1;
  }
  return from === 0 ? encoded : out + formApply(formSlice, encoded, [from]);
}
function formDecode(s) {
  try { return decodeURIComponent(s.replace(/\+/g, " ")); } catch (e) { return s; }
}
class URLSearchParams {
  constructor(init) {
    this._list = [];
    if (init === undefined || init === null) return;
    if (init instanceof URLSearchParams) { this._list = init._list.map(p => p.slice()); return; }
    if (typeof init === "object") {
      if (typeof init[Symbol.iterator] === "function") {
        for (const pair of init) this.append(pair[0], pair[1]);
      } else {
        for (const key of Object.keys(init)) this.append(key, init[key]);
      }
      return;
    }
    let s = String(init);
    if (s[0] === "?") s = s.slice(1);
    for (const part of s.split("&")) {
      if (!part) continue;
      const i = part.indexOf("=");
      this.append(formDecode(i < 0 ? part : part.slice(0, i)), i < 0 ? "" : formDecode(part.slice(i + 1)));
    }
  }
  append(k, v) { this._list.push([String(k), String(v)]); }
  delete(k) { k = String(k); this._list = this._list.filter(p => p[0] !== k); }
  get(k) { k = String(k); const p = this._list.find(p => p[0] === k); return p ? p[1] : null; }
  getAll(k) { k = String(k); return this._list.filter(p => p[0] === k).map(p => p[1]); }
  has(k) { k = String(k); return this._list.some(p => p[0] === k); }
  set(k, v) {
    k = String(k);
    const i = this._list.findIndex(p => p[0] === k);
    if (i < 0) { this.append(k, v); return; }
    this._list[i][1] = String(v);
    this._list = this._list.filter((p, j) => j <= i || p[0] !== k);
  }
  sort() { this._list.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)); }
  forEach(fn, self) { for (const [k, v] of this._list) fn.call(self, v, k, this); }
  keys() { return this._list.map(p => p[0])[Symbol.iterator](); }
  values() { return this._list.map(p => p[1])[Symbol.iterator](); }
  entries() { return this._list.map(p => p.slice())[Symbol.iterator](); }
  [Symbol.iterator]() { return this.entries(); }
  get size() { return this._list.length; }
  // Written out by a loop: a map and a join go through the caps (the arrays' capped
  // constructor, the capped join), and what this makes grows as any script's string does.
  toString() {
    const list = this._list;
    let out = "";
    for (let i = 0; i < list.length; i++) out += (i > 0 ? "&" : "") + formEncode(list[i][0]) + "=" + formEncode(list[i][1]);
    return out;
  }
}

class Headers {
  constructor(init) {
    this._map = [];
    if (!init) return;
    if (init instanceof Headers) { init.forEach((v, k) => this.append(k, v)); return; }
    if (Array.isArray(init)) { for (const [k, v] of init) this.append(k, v); return; }
    for (const k of Object.keys(init)) this.append(k, init[k]);
  }
  append(k, v) {
    k = String(k).toLowerCase();
    const p = this._map.find(p => p[0] === k);
    if (p) p[1] += ", " + String(v); else this._map.push([k, String(v)]);
  }
  set(k, v) { this.delete(k); this.append(k, v); }
  get(k) { k = String(k).toLowerCase(); const p = this._map.find(p => p[0] === k); return p ? p[1] : null; }
  has(k) { return this.get(k) !== null; }
  delete(k) {
    k = String(k).toLowerCase();
    const map = this._map;
    const kept = [];
    for (let i = 0; i < map.length; i++) if (map[i][0] !== k) kept[kept.length] = map[i];
    this._map = kept;
  }
  forEach(fn, self) { for (const [k, v] of this._map) fn.call(self, v, k, this); }
  entries() { return this._map.map(p => p.slice())[Symbol.iterator](); }
  [Symbol.iterator]() { return this.entries(); }
}

// One request through the engine: the answer comes back as JSON text, or an error when the
// page may not read it.
function send(method, url, headers, body, done) {
  const list = [];
  headers.forEach((v, k) => list.push([k, v]));
  q.request(method, String(url), JSON.stringify(list), body, function (json) { done(JSON.parse(json)); });
}
function bodyOf(body, headers) {
  if (body === undefined || body === null) return "";
  if (body instanceof URLSearchParams) {
    if (!headers.has("content-type")) headers.set("content-type", "application/x-www-form-urlencoded;charset=UTF-8");
    return body.toString();
  }
  if (typeof body === "string" && !headers.has("content-type")) headers.set("content-type", "text/plain;charset=UTF-8");
  return String(body);
}

class Response {
  constructor(answer) {
    this.status = answer.status;
    this.statusText = answer.statusText || "";
    this.ok = answer.status >= 200 && answer.status < 300;
    this.url = answer.url;
    this.redirected = !!answer.redirected;
    this.type = "basic";
    this.headers = new Headers(answer.headers);
    this._body = answer.body;
    this.bodyUsed = false;
  }
  _take() {
    if (this.bodyUsed) return Promise.reject(new TypeError("Body is already used"));
    this.bodyUsed = true;
    return Promise.resolve(this._body);
  }
  text() { return this._take(); }
  json() { return this._take().then(t => JSON.parse(t)); }
  clone() { const r = Object.create(Response.prototype); Object.assign(r, this); r.headers = new Headers(this.headers); return r; }
}
function fetch(input, init) {
  init = init || {};
  return new Promise(function (resolve, reject) {
    const method = String(init.method || "GET").toUpperCase();
    const headers = new Headers(init.headers);
    const body = bodyOf(init.body, headers);
    send(method, input, headers, body, function (answer) {
      if (answer.error) reject(new TypeError(answer.error)); else resolve(new Response(answer));
    });
  });
}

class XMLHttpRequest extends EventTarget {
  constructor() {
    super();
    this.readyState = 0;
    this.status = 0;
    this.statusText = "";
    this.responseText = "";
    this.responseURL = "";
    this.responseType = "";
    this.timeout = 0;
    this.withCredentials = false;
    this._headers = new Headers();
    this._answerHeaders = new Headers();
    this._sent = 0;
  }
  get response() {
    if (this.responseType === "json") { try { return JSON.parse(this.responseText); } catch (e) { return null; } }
    return this.responseText;
  }
  _fire(type) { dispatch(this, new Event(type)); }
  _state(n) { this.readyState = n; this._fire("readystatechange"); }
  open(method, url, async) {
    if (async === false) throw new Error("InvalidAccessError: synchronous requests are not supported");
    this._method = String(method).toUpperCase();
    this._url = String(url);
    this._headers = new Headers();
    this._sent++;
    this.status = 0;
    this.responseText = "";
    this._state(1);
  }
  setRequestHeader(k, v) { if (this.readyState !== 1) throw new Error("InvalidStateError"); this._headers.append(k, v); }
  getResponseHeader(k) { return this._answerHeaders.get(k); }
  getAllResponseHeaders() { let s = ""; this._answerHeaders.forEach((v, k) => { s += k + ": " + v + "\r\n"; }); return s; }
  abort() { this._sent++; if (this.readyState !== 0 && this.readyState !== 4) { this.readyState = 4; this._fire("readystatechange"); this._fire("abort"); this._fire("loadend"); } this.readyState = 0; }
  send(body) {
    if (this.readyState !== 1) throw new Error("InvalidStateError");
    const ticket = this._sent;
    const xhr = this;
    const payload = bodyOf(this._method === "GET" || this._method === "HEAD" ? null : body, this._headers);
    this._fire("loadstart");
    send(this._method, this._url, this._headers, payload, function (answer) {
      if (ticket !== xhr._sent) return;
      if (answer.error) {
        xhr.readyState = 4;
        xhr._fire("readystatechange");
        xhr._fire("error");
        xhr._fire("loadend");
        return;
      }
      xhr.status = answer.status;
      xhr.statusText = answer.statusText || "";
      xhr.responseURL = answer.url;
      xhr._answerHeaders = new Headers(answer.headers);
      xhr._state(2);
      xhr.responseText = answer.body;
      xhr._state(3);
      xhr._state(4);
      xhr._fire("load");
      xhr._fire("loadend");
    });
  }
}
XMLHttpRequest.UNSENT = 0; XMLHttpRequest.OPENED = 1; XMLHttpRequest.HEADERS_RECEIVED = 2;
XMLHttpRequest.LOADING = 3; XMLHttpRequest.DONE = 4;

function fire(h, type, bubbles) {
  const target = h === 0 ? globalThis : wrap(h);
  if (target) dispatch(target, new Event(type, { bubbles: !!bubbles }));
}
function runScript(h) {
  // document.currentScript for the script being run.
  current = wrap(h);
}
let current = null;
Object.defineProperty(Document.prototype, "currentScript", { get() { return current; } });

const globals = {
  window: globalThis, self: globalThis, document, location, history, navigator, console,
  alert(m) { q.alert(m === undefined ? "" : String(m)); },
  confirm(m) { return q.confirm(m === undefined ? "" : String(m)); },
  prompt() { return null; },
  setTimeout, setInterval, clearTimeout, clearInterval: clearTimeout,
  requestAnimationFrame(fn) { return setTimeout(() => fn(Date.now()), 16); },
  cancelAnimationFrame: clearTimeout,
  fetch, Headers, Response, XMLHttpRequest, URLSearchParams, Event, EventTarget, Node, HTMLElement,
  Element: HTMLElement, Document,
  addEventListener(type, fn) { addListener(globalThis, String(type), fn); },
  removeEventListener(type, fn) { removeListener(globalThis, String(type), fn); },
  dispatchEvent(event) { return dispatch(globalThis, event); },
  __qmxFire: fire,
  __qmxTap: tap,
  __qmxCurrentScript: runScript,
};
// All in one call: each of the caps' calls runs a wrapper of ours on every new global.
const defined = { __proto__: null };
for (const name of Object.keys(globals)) {
  defined[name] = { __proto__: null, value: globals[name], writable: true, configurable: true, enumerable: false };
}
defined.location = { __proto__: null, get() { return location; }, set(v) { location.href = v; }, configurable: true };
Object.defineProperties(globalThis, defined);
})();
)JS";
}

}  // namespace platform
