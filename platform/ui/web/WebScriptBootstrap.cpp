#include "platform/ui/web/WebScriptBootstrap.h"

namespace platform {

const char* webScriptBootstrap() {
  return R"JS(
(function () {
"use strict";
const q = globalThis.__qmx;
delete globalThis.__qmx;

// One built-in call may allocate at most this much for the page: the engine's own limits
// (gigabytes) are far above what the app can hold, and a single call is not interrupted.
// Set before any script of the page runs, with the originals held only here: the capped
// constructors replace them wherever a script finds a constructor (globals, prototypes'
// constructor, species), and the capped methods cannot be written over or deleted.
(function () {
  const cap = Number(q.allocationLimit()) || Infinity;
  const { apply, construct } = Reflect;
  const { defineProperty, getOwnPropertyDescriptor, getPrototypeOf } = Object;
  const isArray = Array.isArray;
  const trunc = Math.trunc;
  const NumberOf = Number;
  const StringOf = String;
  const Refusal = RangeError;
  const Fault = TypeError;
  const arraySlice = Array.prototype.slice;
  function refuse() { throw new Refusal("Out of memory"); }
  function check(bytes) { if (bytes > cap) refuse(); }
  // A count as the engine reads it; converted once, so a valueOf cannot answer twice.
  function count(v) { const n = trunc(NumberOf(v)); return n > 0 ? n : 0; }
  function primitive(v) { return (typeof v !== "object" && typeof v !== "function") || v === null ? v : NumberOf(v); }
  function fix(object, name, value) {
    defineProperty(object, name, { value, writable: false, enumerable: false, configurable: false });
  }
  function method(object, name, guard) {
    const original = object[name];
    if (typeof original !== "function") return;
    const capped = { [name](...args) { return apply(original, this, guard(this, args)); } }[name];
    fix(object, name, capped);
  }
  function capConstructor(holder, name, guard) {
    const original = holder[name];
    if (typeof original !== "function") return;
    const capped = new Proxy(original, {
      apply(target, self, args) { return apply(target, self, guard(args)); },
      construct(target, args, newTarget) { return construct(target, guard(args), newTarget === capped ? target : newTarget); },
    });
    fix(original.prototype, "constructor", capped);
    defineProperty(holder, name, { value: capped, writable: true, enumerable: false, configurable: true });
  }

  function bufferArgs(args) {
    if (args.length > 0) args[0] = primitive(args[0]);
    check(count(args[0]));
    const options = args[1];
    if (options !== null && typeof options === "object") {
      const max = options.maxByteLength;
      if (max !== undefined) {
        args[1] = { maxByteLength: primitive(max) };
        check(count(args[1].maxByteLength));
      }
    }
    return args;
  }
  capConstructor(globalThis, "ArrayBuffer", bufferArgs);
  capConstructor(globalThis, "SharedArrayBuffer", bufferArgs);
  for (const name of ["transfer", "transferToFixedLength", "resize"]) {
    method(ArrayBuffer.prototype, name, function (self, args) {
      if (args.length > 0) { args[0] = primitive(args[0]); check(count(args[0])); }
      return args;
    });
  }

  const typedLength = getOwnPropertyDescriptor(getPrototypeOf(Int8Array.prototype), "length").get;
  const isView = ArrayBuffer.isView;
  for (const name of ["Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array",
                      "Uint32Array", "Float16Array", "Float32Array", "Float64Array", "BigInt64Array", "BigUint64Array"]) {
    const type = globalThis[name];
    if (typeof type !== "function") continue;
    const size = type.BYTES_PER_ELEMENT;
    capConstructor(globalThis, name, function (args) {
      const source = args[0];
      if (source === null || (typeof source !== "object" && typeof source !== "function")) {
        check(count(source) * size);
      } else if (isView(source)) {
        let length = 0;
        try { length = apply(typedLength, source, []); } catch (e) { length = 0; }  // a DataView
        check(length * size);
      } else if (isArray(source)) {
        check(source.length * size);
      } else if (typeof source[Symbol.iterator] !== "function" && !(source instanceof ArrayBuffer)) {
        // An array-like: its length read once, and the copy made no longer than that.
        const length = count(source.length);
        check(length * (size > 8 ? size : 8));
        args[0] = apply(arraySlice, source, [0, length]);
      }
      return args;
    });
  }

  capConstructor(globalThis, "Array", function (args) {
    if (args.length === 1 && typeof args[0] === "number") check(count(args[0]) * 8);
    return args;
  });
  method(Array.prototype, "fill", function (self, args) {
    const length = count(self.length);
    for (let i = 1; i < 3 && i < args.length; ++i) args[i] = primitive(args[i]);
    const from = args.length > 1 && args[1] !== undefined ? trunc(NumberOf(args[1])) || 0 : 0;
    const to = args.length > 2 && args[2] !== undefined ? trunc(NumberOf(args[2])) || 0 : length;
    const start = from < 0 ? (length + from > 0 ? length + from : 0) : (from < length ? from : length);
    const end = to < 0 ? (length + to > 0 ? length + to : 0) : (to < length ? to : length);
    check((end - start) * 8);
    return args;
  });
  method(Array.prototype, "join", function (self, args) {
    const separator = args.length === 0 || args[0] === undefined ? "," : StringOf(args[0]);
    args[0] = separator;
    // The separators alone: what the items add is already held (walking them would cost
    // every join more than the join itself; the memory watchdog charges the result).
    const length = count(self.length);
    check((length > 1 ? (length - 1) * separator.length : 0) * 2);
    return args;
  });

  function text(self) {
    if (self === null || self === undefined) throw new Fault("String.prototype method called on null or undefined");
    return StringOf(self);
  }
  const stringProto = String.prototype;
  // Called through bound calls, made now: quicker than Reflect.apply, and out of reach.
  const invoke = Function.prototype.call;
  const repeat = apply(invoke.bind, invoke, [stringProto.repeat]);
  const padStart = apply(invoke.bind, invoke, [stringProto.padStart]);
  const padEnd = apply(invoke.bind, invoke, [stringProto.padEnd]);
  // The common case (a string and a number) checked without converting anything.
  function padded(original, self, length, fill) {
    if (typeof self !== "string") self = text(self);
    if (typeof length !== "number") length = primitive(length);
    if (fill !== undefined && typeof fill !== "string") fill = StringOf(fill);
    if (length * 2 > cap && (fill === undefined || fill.length > 0)) refuse();
    return original(self, length, fill);
  }
  fix(stringProto, "repeat", {
    repeat(times) {
      const self = typeof this === "string" ? this : text(this);
      if (typeof times !== "number") times = primitive(times);
      if (self.length * times * 2 > cap) check(self.length * count(times) * 2);
      return repeat(self, times);
    },
  }.repeat);
  fix(stringProto, "padStart", { padStart(length, fill) { return padded(padStart, this, length, fill); } }.padStart);
  fix(stringProto, "padEnd", { padEnd(length, fill) { return padded(padEnd, this, length, fill); } }.padEnd);
})();
const wrappers = new Map();

function wrap(h) {
  if (h === null || h === undefined || h < 0) return null;
  let w = wrappers.get(h);
  if (!w) {
    const type = q.nodeType(h);
    w = type === 1 ? new HTMLElement(h) : type === 9 ? document : new Node(h);
    wrappers.set(h, w);
  }
  return w;
}
function wrapAll(list) { return list.map(wrap); }
// A full document makes no more nodes.
function made(h) {
  if (h < 0) throw new RangeError("the document holds too many nodes");
  return h;
}

class Event {
  constructor(type, init) {
    init = init || {};
    this.type = String(type);
    this.bubbles = !!init.bubbles;
    this.cancelable = !!init.cancelable;
    this.defaultPrevented = false;
    this.target = null;
    this.currentTarget = null;
    this.timeStamp = Date.now();
    this._stop = false;
    this._stopNow = false;
  }
  preventDefault() { if (this.cancelable) this.defaultPrevented = true; }
  stopPropagation() { this._stop = true; }
  stopImmediatePropagation() { this._stop = true; this._stopNow = true; }
}

function listenersOf(target) {
  if (!Object.prototype.hasOwnProperty.call(target, "_listeners")) {
    Object.defineProperty(target, "_listeners", { value: {}, enumerable: false });
  }
  return target._listeners;
}
function addListener(target, type, fn) {
  if (typeof fn !== "function" && !(fn && typeof fn.handleEvent === "function")) return;
  const all = listenersOf(target);
  const list = all[type] || (all[type] = []);
  if (list.indexOf(fn) < 0) list.push(fn);
}
function removeListener(target, type, fn) {
  const list = listenersOf(target)[type];
  if (!list) return;
  const i = list.indexOf(fn);
  if (i >= 0) list.splice(i, 1);
}
function reportError(e) {
  q.log("error", "Uncaught " + (e && e.message !== undefined ? e.message : String(e)));
}
function inlineHandler(target, type) {
  const own = target["on" + type];
  if (typeof own === "function") return own;
  let code = null;
  if (target instanceof HTMLElement) code = target.getAttribute("on" + type);
  else if (target === globalThis && type === "load" && document.body) code = document.body.getAttribute("onload");
  if (code === null) return null;
  try { return new Function("event", code); } catch (e) { reportError(e); return null; }
}
function invoke(target, event) {
  event.currentTarget = target;
  const handler = inlineHandler(target, event.type);
  if (handler) {
    try { if (handler.call(target, event) === false) event.preventDefault(); } catch (e) { reportError(e); }
  }
  const list = (listenersOf(target)[event.type] || []).slice();
  for (const fn of list) {
    if (event._stopNow) break;
    try {
      if (typeof fn === "function") fn.call(target, event); else fn.handleEvent(event);
    } catch (e) { reportError(e); }
  }
}
function dispatch(target, event) {
  event.target = target;
  const path = [target];
  if (event.bubbles) {
    for (let n = target.parentNode; n; n = n.parentNode) path.push(n);
    if (path[path.length - 1] === document) path.push(globalThis);
  }
  for (const node of path) {
    invoke(node, event);
    if (event._stop) break;
  }
  event.currentTarget = null;
  return !event.defaultPrevented;
}

class EventTarget {
  addEventListener(type, fn) { addListener(this, String(type), fn); }
  removeEventListener(type, fn) { removeListener(this, String(type), fn); }
  dispatchEvent(event) { return dispatch(this, event); }
}

class Node extends EventTarget {
  constructor(h) { super(); Object.defineProperty(this, "_h", { value: h }); }
  get nodeType() { return q.nodeType(this._h); }
  get nodeName() { return this.nodeType === 3 ? "#text" : this.nodeType === 8 ? "#comment" : "#document"; }
  get parentNode() { return wrap(q.parent(this._h)); }
  get parentElement() { const p = this.parentNode; return p && p.nodeType === 1 ? p : null; }
  get childNodes() { return wrapAll(q.childNodes(this._h)); }
  get firstChild() { const c = this.childNodes; return c.length ? c[0] : null; }
  get lastChild() { const c = this.childNodes; return c.length ? c[c.length - 1] : null; }
  get nextSibling() { return sibling(this, 1); }
  get previousSibling() { return sibling(this, -1); }
  get textContent() { return this.nodeType === 9 ? null : q.text(this._h); }
  set textContent(v) { q.setText(this._h, v === null || v === undefined ? "" : String(v)); }
  get nodeValue() { return this.nodeType === 3 || this.nodeType === 8 ? q.text(this._h) : null; }
  set nodeValue(v) { if (this.nodeType === 3 || this.nodeType === 8) q.setText(this._h, String(v)); }
  get data() { return this.nodeValue; }
  set data(v) { this.nodeValue = v; }
  get ownerDocument() { return this === document ? null : document; }
  get isConnected() { return q.connected(this._h); }
  hasChildNodes() { return q.childNodes(this._h).length > 0; }
  appendChild(child) { return this.insertBefore(child, null); }
  insertBefore(child, ref) {
    if (!(child instanceof Node) || !q.insert(this._h, child._h, ref ? ref._h : -1)) throw new Error("HierarchyRequestError");
    return child;
  }
  removeChild(child) {
    if (!(child instanceof Node) || !q.removeChild(this._h, child._h)) throw new Error("NotFoundError");
    return child;
  }
  replaceChild(child, old) { this.insertBefore(child, old); return this.removeChild(old); }
  remove() { const p = q.parent(this._h); if (p >= 0) q.removeChild(p, this._h); }
  contains(other) { for (let n = other; n; n = n.parentNode) if (n === this) return true; return false; }
}
function sibling(node, step) {
  const p = node.parentNode;
  if (!p) return null;
  const list = p.childNodes;
  const i = list.indexOf(node) + step;
  return i >= 0 && i < list.length ? list[i] : null;
}

// Selectors: groups separated by ",", descendant chains of compounds made of a tag, "#id",
// ".class" and "[attr]" / "[attr=value]".
function parseCompound(text) {
  const out = { tag: null, id: null, classes: [], attrs: [] };
  const re = /(\*)|([a-zA-Z][\w-]*)|#([\w-]+)|\.([\w-]+)|\[\s*([\w-]+)\s*(?:=\s*(?:"([^"]*)"|'([^']*)'|([^\]\s]*)))?\s*\]/g;
  let m;
  let pos = 0;
  while ((m = re.exec(text)) !== null) {
    if (m.index !== pos) throw new Error("SyntaxError: unsupported selector " + text);
    pos = re.lastIndex;
    if (m[2]) out.tag = m[2].toLowerCase();
    else if (m[3]) out.id = m[3];
    else if (m[4]) out.classes.push(m[4]);
    else if (m[5]) out.attrs.push([m[5].toLowerCase(), m[6] !== undefined ? m[6] : m[7] !== undefined ? m[7] : m[8]]);
  }
  if (pos !== text.length) throw new Error("SyntaxError: unsupported selector " + text);
  return out;
}
function matchesCompound(el, c) {
  if (c.tag && q.tag(el._h) !== c.tag) return false;
  if (c.id !== null && el.getAttribute("id") !== c.id) return false;
  if (c.classes.length) {
    const have = (el.getAttribute("class") || "").split(/\s+/);
    for (const name of c.classes) if (have.indexOf(name) < 0) return false;
  }
  for (const [name, value] of c.attrs) {
    const v = el.getAttribute(name);
    if (v === null || (value !== undefined && v !== value)) return false;
  }
  return true;
}
function parseSelector(selector) {
  return String(selector).split(",").map(function (group) {
    const parts = group.trim().split(/\s+/).filter(Boolean).map(parseCompound);
    if (!parts.length) throw new Error("SyntaxError: empty selector");
    return parts;
  });
}
function matchesChain(el, parts) {
  if (!matchesCompound(el, parts[parts.length - 1])) return false;
  let i = parts.length - 2;
  for (let n = el.parentElement; n && i >= 0; n = n.parentElement) if (matchesCompound(n, parts[i])) i--;
  return i < 0;
}
function select(root, selector) {
  const groups = parseSelector(selector);
  return wrapAll(q.byTag(root._h, "*")).filter(el => groups.some(parts => matchesChain(el, parts)));
}

function styleOf(el) {
  const read = function () {
    const map = {};
    for (const decl of (el.getAttribute("style") || "").split(";")) {
      const i = decl.indexOf(":");
      if (i > 0) map[decl.slice(0, i).trim().toLowerCase()] = decl.slice(i + 1).trim();
    }
    return map;
  };
  const write = function (map) {
    const text = Object.keys(map).filter(k => map[k] !== "").map(k => k + ": " + map[k]).join("; ");
    el.setAttribute("style", text);
  };
  const prop = function (css) {
    return {
      get() { return read()[css] || ""; },
      set(v) { const m = read(); m[css] = v === null || v === undefined ? "" : String(v); write(m); },
      enumerable: true,
    };
  };
  const style = {
    getPropertyValue(name) { return read()[String(name).toLowerCase()] || ""; },
    setProperty(name, v) { const m = read(); m[String(name).toLowerCase()] = String(v); write(m); },
    removeProperty(name) { const m = read(); delete m[String(name).toLowerCase()]; write(m); },
  };
  const known = ["color", "background-color", "display", "visibility", "width", "height", "font-size",
                 "font-weight", "text-align", "margin", "padding", "border", "background"];
  for (const css of known) {
    Object.defineProperty(style, css.replace(/-([a-z])/g, (_, c) => c.toUpperCase()), prop(css));
  }
  Object.defineProperty(style, "cssText", {
    get() { return el.getAttribute("style") || ""; },
    set(v) { el.setAttribute("style", String(v)); },
  });
  return style;
}

function submitForm(form, submitter, fireEvent) {
  if (fireEvent) {
    const ev = new Event("submit", { bubbles: true, cancelable: true });
    if (!dispatch(form, ev)) return;
  }
  const params = new URLSearchParams();
  for (const el of form.elements) {
    const name = el.getAttribute("name");
    if (!name || el.hasAttribute("disabled")) continue;
    const tag = el.localName;
    const type = el.type;
    if (tag === "input" && (type === "checkbox" || type === "radio") && !el.checked) continue;
    if ((tag === "button" || type === "submit" || type === "image" || type === "reset" || type === "button") && el !== submitter) continue;
    if (type === "file") continue;
    params.append(name, el.value);
  }
  const method = (form.getAttribute("method") || "get").toLowerCase() === "post" ? "POST" : "GET";
  const action = form.getAttribute("action") || "";
  if (method === "GET") {
    const target = q.resolve(action).replace(/[?#].*$/, "");
    q.navigate(target + "?" + params.toString(), 1, "GET", "");
  } else {
    q.navigate(action, 1, "POST", params.toString());
  }
}
// What takes the focus: form controls, links and anything with a tabindex, unless disabled.
function isFocusable(el) {
  const tag = el.localName;
  if ((tag === "input" || tag === "select" || tag === "textarea" || tag === "button") && el.hasAttribute("disabled")) return false;
  if (tag === "input") return el.type !== "hidden";
  return tag === "select" || tag === "textarea" || tag === "button" || (tag === "a" && el.hasAttribute("href")) ||
         el.hasAttribute("tabindex");
}
let focused = null;
function moveFocus(el) {
  if (focused && !focused.isConnected) focused = null;
  if (focused === el) return;
  const old = focused;
  focused = el;
  if (old) {
    dispatch(old, new Event("blur"));
    dispatch(old, new Event("focusout", { bubbles: true }));
  }
  if (el && focused === el) {
    dispatch(el, new Event("focus"));
    dispatch(el, new Event("focusin", { bubbles: true }));
  }
}
function labelled(label) {
  const id = label.getAttribute("for");
  if (id !== null) return document.getElementById(id);
  return label.querySelector("input,select,textarea,button");
}
// A tap on the element: the focus goes to the focusable element under the finger (or away),
// the click goes to the element itself and bubbles, and unless a handler prevented it the
// nearest link, control or label around it does what it does. A disabled control, or
// anything inside one, takes no click.
function tap(h) {
  const target = (h > 0 ? wrap(h) : null) || document.body || document.documentElement;
  if (!target) return;
  let control = null;
  for (let n = target; n && n.nodeType === 1; n = n.parentElement) {
    const tag = n.localName;
    if ((tag === "input" || tag === "select" || tag === "textarea" || tag === "button") && n.hasAttribute("disabled")) return;
    if (!control && (tag === "input" || tag === "select" || tag === "textarea" || tag === "button" || tag === "label" ||
                     (tag === "a" && n.hasAttribute("href")))) {
      control = n;
    }
  }
  let focusable = null;
  for (let n = target; n && n.nodeType === 1 && !focusable; n = n.parentElement) if (isFocusable(n)) focusable = n;
  moveFocus(focusable);
  const ev = new Event("click", { bubbles: true, cancelable: true });
  if (dispatch(target, ev)) activate(control || target);
}

function activate(el) {
  if (el.localName === "label") {
    const control = labelled(el);
    if (control && control !== el) {
      if (isFocusable(control)) moveFocus(control);
      control.click();
    }
    return;
  }
  for (let n = el; n; n = n.parentElement) {
    if (n.localName === "a" && n.hasAttribute("href")) {
      q.navigate(n.getAttribute("href"), 0, "GET", "");
      return;
    }
  }
  const tag = el.localName;
  const type = el.type;
  if (tag === "input" && (type === "checkbox" || type === "radio")) {
    el.checked = type === "radio" ? true : !el.checked;
    return;
  }
  if ((tag === "input" && (type === "submit" || type === "image")) || (tag === "button" && type === "submit")) {
    const form = el.form;
    if (form) submitForm(form, el, true);
  }
}

// One number of an element's boxes (see the native box), rounded; 0 when not laid out.
function boxPart(el, i) {
  const b = q.box(el._h);
  return b.length ? Math.round(b[i]) : 0;
}

class HTMLElement extends Node {
  get tagName() { return q.tag(this._h).toUpperCase(); }
  get nodeName() { return this.tagName; }
  get localName() { return q.tag(this._h); }
  get id() { return this.getAttribute("id") || ""; }
  set id(v) { this.setAttribute("id", v); }
  get className() { return this.getAttribute("class") || ""; }
  set className(v) { this.setAttribute("class", v); }
  get classList() {
    const el = this;
    const names = () => el.className.split(/\s+/).filter(Boolean);
    return {
      contains(c) { return names().indexOf(c) >= 0; },
      add(...cs) { const s = names(); for (const c of cs) if (s.indexOf(c) < 0) s.push(c); el.className = s.join(" "); },
      remove(...cs) { el.className = names().filter(c => cs.indexOf(c) < 0).join(" "); },
      toggle(c, force) {
        const has = names().indexOf(c) >= 0;
        const want = force === undefined ? !has : !!force;
        if (want && !has) this.add(c); else if (!want && has) this.remove(c);
        return want;
      },
      get length() { return names().length; },
    };
  }
  getAttribute(name) { return q.attr(this._h, String(name)); }
  setAttribute(name, value) { q.setAttr(this._h, String(name), String(value)); }
  removeAttribute(name) { q.removeAttr(this._h, String(name)); }
  hasAttribute(name) { return q.attr(this._h, String(name)) !== null; }
  get children() { return this.childNodes.filter(n => n.nodeType === 1); }
  get childElementCount() { return this.children.length; }
  get firstElementChild() { const c = this.children; return c.length ? c[0] : null; }
  get lastElementChild() { const c = this.children; return c.length ? c[c.length - 1] : null; }
  get nextElementSibling() { let n = this.nextSibling; while (n && n.nodeType !== 1) n = n.nextSibling; return n; }
  get previousElementSibling() { let n = this.previousSibling; while (n && n.nodeType !== 1) n = n.previousSibling; return n; }
  get innerHTML() { return q.innerHTML(this._h); }
  set innerHTML(v) { q.setInnerHTML(this._h, String(v)); }
  get innerText() { return this.textContent; }
  set innerText(v) { this.textContent = v; }
  get value() { return q.value(this._h); }
  set value(v) { q.setValue(this._h, v === null || v === undefined ? "" : String(v)); }
  get checked() { return q.checked(this._h); }
  set checked(v) { q.setChecked(this._h, !!v); }
  get disabled() { return this.hasAttribute("disabled"); }
  set disabled(v) { if (v) this.setAttribute("disabled", ""); else this.removeAttribute("disabled"); }
  get hidden() { return this.hasAttribute("hidden"); }
  set hidden(v) { if (v) this.setAttribute("hidden", ""); else this.removeAttribute("hidden"); }
  get name() { return this.getAttribute("name") || ""; }
  set name(v) { this.setAttribute("name", v); }
  get title() { return this.getAttribute("title") || ""; }
  set title(v) { this.setAttribute("title", v); }
  get alt() { return this.getAttribute("alt") || ""; }
  set alt(v) { this.setAttribute("alt", v); }
  get type() {
    const t = this.getAttribute("type");
    if (this.localName === "input") return (t || "text").toLowerCase();
    if (this.localName === "button") return (t || "submit").toLowerCase();
    return t || "";
  }
  set type(v) { this.setAttribute("type", v); }
  get href() { const v = this.getAttribute("href"); return v === null ? "" : q.resolve(v); }
  set href(v) { this.setAttribute("href", v); }
  get src() { const v = this.getAttribute("src"); return v === null ? "" : q.resolve(v); }
  set src(v) { this.setAttribute("src", v); }
  get action() { return q.resolve(this.getAttribute("action") || ""); }
  set action(v) { this.setAttribute("action", v); }
  get method() { return (this.getAttribute("method") || "get").toLowerCase() === "post" ? "post" : "get"; }
  set method(v) { this.setAttribute("method", v); }
  get style() { return styleOf(this); }
  get form() { for (let n = this.parentElement; n; n = n.parentElement) if (n.localName === "form") return n; return null; }
  get elements() { return this.querySelectorAll("input,select,textarea,button"); }
  getElementsByTagName(tag) { return wrapAll(q.byTag(this._h, String(tag))); }
  getElementsByClassName(names) { return wrapAll(q.byClass(this._h, String(names))); }
  querySelector(selector) { const all = select(this, selector); return all.length ? all[0] : null; }
  querySelectorAll(selector) { return select(this, selector); }
  matches(selector) { return parseSelector(selector).some(parts => matchesChain(this, parts)); }
  closest(selector) { for (let n = this; n; n = n.parentElement) if (n.matches(selector)) return n; return null; }
  click() {
    if (this.hasAttribute("disabled")) return;
    const ev = new Event("click", { bubbles: true, cancelable: true });
    if (dispatch(this, ev)) activate(this);
  }
  submit() { if (this.localName === "form") submitForm(this, null, false); }
  requestSubmit() { if (this.localName === "form") submitForm(this, null, true); }
  reset() {}
  focus() { if (isFocusable(this) && this.isConnected) moveFocus(this); }
  blur() { if (focused === this) moveFocus(null); }
  // Boxes come from the layout, made again first when the page changed since it was last
  // laid out; an element not laid out (not shown, not in the document) answers zeros.
  // Offsets, client and scroll sizes are whole numbers, as browsers answer them.
  get offsetLeft() { return boxPart(this, 4); }
  get offsetTop() { return boxPart(this, 5); }
  get offsetWidth() { return boxPart(this, 2); }
  get offsetHeight() { return boxPart(this, 3); }
  get offsetParent() { const b = q.box(this._h); return b.length && b[6] >= 0 ? wrap(b[6]) : null; }
  get clientLeft() { return boxPart(this, 7); }
  get clientTop() { return boxPart(this, 8); }
  get clientWidth() { return boxPart(this, 9); }
  get clientHeight() { return boxPart(this, 10); }
  get scrollWidth() { return boxPart(this, 11); }
  get scrollHeight() { return boxPart(this, 12); }
  getBoundingClientRect() {
    const b = q.box(this._h);
    const [x, y, width, height] = b.length ? b : [0, 0, 0, 0];
    return { x, y, width, height, top: y, left: x, right: x + width, bottom: y + height };
  }
}

class Document extends Node {
  get nodeType() { return 9; }
  get documentElement() { return wrap(q.special("html")); }
  get head() { return wrap(q.special("head")); }
  get body() { return wrap(q.special("body")); }
  get title() { return q.title(); }
  set title(v) { q.setTitle(String(v)); }
  get cookie() { return q.cookie(); }
  set cookie(v) { q.setCookie(String(v)); }
  get URL() { return q.location(); }
  get documentURI() { return q.location(); }
  get location() { return location; }
  set location(v) { location.href = v; }
  get readyState() { return q.readyState(); }
  get activeElement() { return focused && focused.isConnected ? focused : this.body; }
  hasFocus() { return true; }
  get defaultView() { return globalThis; }
  getElementById(id) { return wrap(q.byId(String(id))); }
  getElementsByTagName(tag) { return wrapAll(q.byTag(this._h, String(tag))); }
  getElementsByClassName(names) { return wrapAll(q.byClass(this._h, String(names))); }
  getElementsByName(name) { return select(this, "[name=\"" + String(name).replace(/"/g, "") + "\"]"); }
  querySelector(selector) { const all = select(this, selector); return all.length ? all[0] : null; }
  querySelectorAll(selector) { return select(this, selector); }
  createElement(tag) { return wrap(made(q.create(String(tag)))); }
  createTextNode(text) { return wrap(made(q.createText(String(text)))); }
  createEvent() { return new Event(""); }
}
const document = new Document(q.special("document"));
wrappers.set(document._h, document);

function urlParts() {
  const href = q.location();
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
  get href() { return q.location(); },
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
  toString() { return q.location(); },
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

function formEncode(s) {
  return encodeURIComponent(s).replace(/[!'()~]/g, c => "%" + c.charCodeAt(0).toString(16).toUpperCase()).replace(/%20/g, "+");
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
  toString() { return this._list.map(p => formEncode(p[0]) + "=" + formEncode(p[1])).join("&"); }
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
  delete(k) { k = String(k).toLowerCase(); this._map = this._map.filter(p => p[0] !== k); }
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
for (const name of Object.keys(globals)) {
  Object.defineProperty(globalThis, name, { value: globals[name], writable: true, configurable: true, enumerable: false });
}
Object.defineProperty(globalThis, "location", {
  get() { return location; }, set(v) { location.href = v; }, configurable: true,
});
})();
)JS";
}

}  // namespace platform
