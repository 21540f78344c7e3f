// The script side's DOM: node wrappers, events and their dispatch, nodes and elements over
// the native handles, selectors, styles, forms, focus and taps, element boxes, the document.
// Apart as the largest part of the script, the one pages touch most. Runs inside the scope
// the opening part (WebScriptBootstrap.cpp) begins.

#include "platform/ui/web/WebScriptBootstrapParts.h"

namespace platform {

// Supplies, as one piece of script text, the page's document tree as script objects. A wrapper
// holds a native handle and asks the bridge `q` on each read, so the tree itself stays on the
// native side; `wrap` keeps one wrapper per handle, which makes `===` between nodes work and lets
// listeners stay with their node. `dispatch` builds the path from the target up to the window, and
// `invoke` runs the inline handler and then the listeners at each step. An unprevented click goes
// on to `activate`, which navigates, checks a box or submits a form. `moveFocus` alone changes the
// shared `focused`.
const char* webScriptBootstrapDom() {
  // The text uses `q`, `location` and URLSearchParams without declaring them, so the surrounding
  // scope must provide them by the time they are used. `document` is built last because a class
  // can't be used before its declaration has run, and it is registered under its own handle so
  // that `wrap` finds the same object. In `select`, for "div .a p", a child of a matched div
  // starts with count 1; if it has class a, `advance` leaves its children 2, the count at which p
  // is tested. Each element reads its parent's entry in `counts`, so `q.byTag` must list parents
  // before children.
  return R"JS(
const wrappers = new Map();
// What the document would hand over past what one call may make is refused (false from the
// native side), never made: taken before any script of the page runs.
const Refusal = RangeError;
function handed(v) {
  if (v === false) throw new Refusal("Out of memory");
  return v;
}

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
// A list of the document's handles, wrapped by a loop: a map makes its answer through the
// arrays' capped constructor.
function wrapAll(list) {
  const all = [];
  for (let i = 0; i < list.length; i++) all[i] = wrap(list[i]);
  return all;
}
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
    // Neither the descriptor nor the listeners by type take anything from Object.prototype:
    // a type named as one of its properties ("constructor", "__proto__") is a type like any.
    Object.defineProperty(target, "_listeners", { __proto__: null, value: { __proto__: null }, enumerable: false });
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
  // The listeners as they were when the event came, copied by a loop (see wrapAll).
  const listed = listenersOf(target)[event.type];
  const list = [];
  if (listed) for (let i = 0; i < listed.length; i++) list[i] = listed[i];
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
  constructor(h) { super(); Object.defineProperty(this, "_h", { __proto__: null, value: h }); }
  get nodeType() { return q.nodeType(this._h); }
  get nodeName() { return this.nodeType === 3 ? "#text" : this.nodeType === 8 ? "#comment" : "#document"; }
  get parentNode() { return wrap(q.parent(this._h)); }
  get parentElement() { const p = this.parentNode; return p && p.nodeType === 1 ? p : null; }
  get childNodes() { return wrapAll(q.childNodes(this._h)); }
  get firstChild() { const c = this.childNodes; return c.length ? c[0] : null; }
  get lastChild() { const c = this.childNodes; return c.length ? c[c.length - 1] : null; }
  get nextSibling() { return sibling(this, 1); }
  get previousSibling() { return sibling(this, -1); }
  get textContent() { return this.nodeType === 9 ? null : handed(q.text(this._h)); }
  set textContent(v) { q.setText(this._h, v === null || v === undefined ? "" : String(v)); }
  get nodeValue() { return this.nodeType === 3 || this.nodeType === 8 ? handed(q.text(this._h)) : null; }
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
function sibling(node, step, elementsOnly) {
  const p = node.parentNode;
  if (!p) return null;
  const list = p.childNodes;
  for (let i = list.indexOf(node) + step; i >= 0 && i < list.length; i += step) {
    if (!elementsOnly || list[i].nodeType === 1) return list[i];
  }
  return null;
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
// Whether the space-separated list has every name: a few names are looked for in it, more
// in a set of it, so the cost stays that of the two lists.
function hasNames(list, names) {
  const have = list.split(/\s+/);
  if (names.length <= 8) {
    for (const name of names) if (have.indexOf(name) < 0) return false;
    return true;
  }
  const set = new Set(have);
  for (const name of names) if (!set.has(name)) return false;
  return true;
}
function matchesCompound(el, c) {
  if (c.tag && handed(q.tag(el._h)) !== c.tag) return false;
  if (c.id !== null && el.getAttribute("id") !== c.id) return false;
  if (c.classes.length && !hasNames(el.getAttribute("class") || "", c.classes)) return false;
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
// Descendant chains are matched from the top down: for each group, how many of its leading
// compounds the ancestors have matched in order (taking the first that fits is never worse).
// An element then needs its own compound and its parent's count only, so a whole tree costs
// what its elements do, however deep it is.
function advance(el, groups, counts) {
  let out = counts;
  for (let g = 0; g < groups.length; g++) {
    const parts = groups[g];
    if (counts[g] < parts.length - 1 && matchesCompound(el, parts[counts[g]])) {
      if (out === counts) out = counts.slice();
      out[g] = counts[g] + 1;
    }
  }
  return out;
}
function matchesWith(el, groups, counts) {
  return groups.some((parts, g) => counts[g] === parts.length - 1 && matchesCompound(el, parts[parts.length - 1]));
}
// The counts the ancestors of `el` leave it (not counting itself), and those ancestors from
// the top, walked once.
function countsAbove(el, groups) {
  const path = [];
  for (let n = el.parentElement; n; n = n.parentElement) path.push(n);
  let counts = groups.map(() => 0);
  for (let i = path.length - 1; i >= 0; i--) counts = advance(path[i], groups, counts);
  return { path, counts };
}
function select(root, selector) {
  const groups = parseSelector(selector);
  const all = wrapAll(q.byTag(root._h, "*"));
  if (groups.every(parts => parts.length === 1)) {
    const none = groups.map(() => 0);
    return all.filter(el => matchesWith(el, groups, none));
  }
  const counts = new Map();
  const above = countsAbove(root, groups).counts;
  counts.set(root._h, root.nodeType === 1 ? advance(root, groups, above) : above);
  return all.filter(el => {
    const mine = counts.get(q.parent(el._h));
    counts.set(el._h, advance(el, groups, mine));
    return matchesWith(el, groups, mine);
  });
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
      __proto__: null,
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
    __proto__: null,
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
    const target = handed(q.resolve(action)).replace(/[?#].*$/, "");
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
  get tagName() { return handed(q.tag(this._h)).toUpperCase(); }
  get nodeName() { return this.tagName; }
  get localName() { return handed(q.tag(this._h)); }
  get id() { return this.getAttribute("id") || ""; }
  set id(v) { this.setAttribute("id", v); }
  get className() { return this.getAttribute("class") || ""; }
  set className(v) { this.setAttribute("class", v); }
  get classList() {
    const el = this;
    const names = () => el.className.split(/\s+/).filter(Boolean);
    return {
      contains(c) { return names().indexOf(c) >= 0; },
      add(...cs) {
        const s = names();
        const have = new Set(s);
        for (const c of cs) if (!have.has(c)) { have.add(c); s.push(c); }
        el.className = s.join(" ");
      },
      remove(...cs) { const gone = new Set(cs); el.className = names().filter(c => !gone.has(c)).join(" "); },
      toggle(c, force) {
        const has = names().indexOf(c) >= 0;
        const want = force === undefined ? !has : !!force;
        if (want && !has) this.add(c); else if (!want && has) this.remove(c);
        return want;
      },
      get length() { return names().length; },
    };
  }
  getAttribute(name) { return handed(q.attr(this._h, String(name))); }
  setAttribute(name, value) { q.setAttr(this._h, String(name), String(value)); }
  removeAttribute(name) { q.removeAttr(this._h, String(name)); }
  hasAttribute(name) { return q.hasAttr(this._h, String(name)); }
  get children() { return this.childNodes.filter(n => n.nodeType === 1); }
  get childElementCount() { return this.children.length; }
  get firstElementChild() { const c = this.children; return c.length ? c[0] : null; }
  get lastElementChild() { const c = this.children; return c.length ? c[c.length - 1] : null; }
  get nextElementSibling() { return sibling(this, 1, true); }
  get previousElementSibling() { return sibling(this, -1, true); }
  get innerHTML() { return handed(q.innerHTML(this._h)); }
  set innerHTML(v) { q.setInnerHTML(this._h, String(v)); }
  get innerText() { return this.textContent; }
  set innerText(v) { this.textContent = v; }
  get value() { return handed(q.value(this._h)); }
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
  get href() { const v = this.getAttribute("href"); return v === null ? "" : handed(q.resolve(v)); }
  set href(v) { this.setAttribute("href", v); }
  get src() { const v = this.getAttribute("src"); return v === null ? "" : handed(q.resolve(v)); }
  set src(v) { this.setAttribute("src", v); }
  get action() { return handed(q.resolve(this.getAttribute("action") || "")); }
  set action(v) { this.setAttribute("action", v); }
  get method() { return (this.getAttribute("method") || "get").toLowerCase() === "post" ? "post" : "get"; }
  set method(v) { this.setAttribute("method", v); }
  get style() { return styleOf(this); }
  get form() { for (let n = this.parentElement; n; n = n.parentElement) if (n.localName === "form") return n; return null; }
  get elements() { return this.querySelectorAll("input,select,textarea,button"); }
  getElementsByTagName(tag) { return wrapAll(q.byTag(this._h, String(tag))); }
  getElementsByClassName(names) { return wrapAll(handed(q.byClass(this._h, String(names)))); }
  querySelector(selector) { const all = select(this, selector); return all.length ? all[0] : null; }
  querySelectorAll(selector) { return select(this, selector); }
  matches(selector) {
    const groups = parseSelector(selector);
    return matchesWith(this, groups, countsAbove(this, groups).counts);
  }
  closest(selector) {
    // Each ancestor's counts from the top, once: not a walk up from each one.
    const groups = parseSelector(selector);
    const { path, counts } = countsAbove(this, groups);
    const chain = [this].concat(path);
    const above = new Array(chain.length);
    above[chain.length - 1] = groups.map(() => 0);
    for (let i = chain.length - 1; i > 0; i--) above[i - 1] = advance(chain[i], groups, above[i]);
    for (let i = 0; i < chain.length; i++) if (matchesWith(chain[i], groups, above[i])) return chain[i];
    return null;
  }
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
  get title() { return handed(q.title()); }
  set title(v) { q.setTitle(String(v)); }
  get cookie() { return q.cookie(); }
  set cookie(v) { q.setCookie(String(v)); }
  get URL() { return handed(q.location()); }
  get documentURI() { return handed(q.location()); }
  get location() { return location; }
  set location(v) { location.href = v; }
  get readyState() { return q.readyState(); }
  get activeElement() { return focused && focused.isConnected ? focused : this.body; }
  hasFocus() { return true; }
  get defaultView() { return globalThis; }
  getElementById(id) { return wrap(q.byId(String(id))); }
  getElementsByTagName(tag) { return wrapAll(q.byTag(this._h, String(tag))); }
  getElementsByClassName(names) { return wrapAll(handed(q.byClass(this._h, String(names)))); }
  getElementsByName(name) { return select(this, "[name=\"" + String(name).replace(/"/g, "") + "\"]"); }
  querySelector(selector) { const all = select(this, selector); return all.length ? all[0] : null; }
  querySelectorAll(selector) { return select(this, selector); }
  createElement(tag) { return wrap(made(q.create(String(tag)))); }
  createTextNode(text) { return wrap(made(q.createText(String(text)))); }
  createEvent() { return new Event(""); }
}
const document = new Document(q.special("document"));
wrappers.set(document._h, document);
)JS";
}

}  // namespace platform
