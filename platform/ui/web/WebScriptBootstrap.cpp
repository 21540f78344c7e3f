// The page engine's script side, in parts run as one script (one scope): this file opens it
// and caps what single built-in calls may allocate; the built-ins capped by their input's
// size, the DOM and the window (location, timers, requests) follow from files of their own,
// joined here in that order. Without any bound on single built-in calls the caps are left
// out: they would check nothing and cost every page's start and calls.

#include "platform/ui/web/WebScriptBootstrap.h"

#include <string>

#include "platform/ui/web/WebScriptBootstrapParts.h"

namespace platform {

namespace {

// The function opened here stays open: the pieces joined behind it run inside it, and each
// finished text must end by closing it. So every later piece can reach the bridge as q, a constant
// of the closure, and strict mode holds for them all. Deleting __qmx at once means a script run
// afterwards finds no such global. A caller therefore sets __qmx before each text that starts with
// this opening, and anew before a second one, since the first removed it. It has to be a
// configurable property: strict mode throws on deleting any other.
const char* const kOpening = R"JS(
(function () {
"use strict";
const q = globalThis.__qmx;
delete globalThis.__qmx;

)JS";

// The caps, which the sizes and the text guard follow inside the same scope.
const char* const kCaps = R"JS(
// One built-in call may allocate at most this much for the page: the engine's own limits
// (gigabytes) are far above what the app can hold, and a single call is not interrupted.
// Set before any script of the page runs. Everything the caps use is taken here, once: the
// originals, the symbols, the prototypes' methods and the helpers of Object, Reflect and
// Math. A page can write over any global later; the caps never look at one again. The
// capped constructors replace the originals wherever a script finds a constructor (globals,
// prototypes' constructor, species), and the capped methods cannot be written over or
// deleted. What the engine reads of the page's own objects (a length, an iterator, a string
// from toString) is read once by the cap, and what the cap checked is what the engine gets.
(function () {
  const cap = Number(q.allocationLimit()) || Infinity;
  const { apply, construct, get: reflectGet, set: reflectSet } = Reflect;
  const { defineProperty, getOwnPropertyDescriptor, getPrototypeOf, create, freeze } = Object;
  const isArray = Array.isArray;
  const trunc = Math.trunc;
  const NumberOf = Number;
  const ObjectOf = Object;
  const finite = Number.isFinite;
  const Refusal = RangeError;
  const Fault = TypeError;
  const ProxyOf = Proxy;
  const WeakMapOf = WeakMap;
  const iteratorKey = Symbol.iterator;
  const replaceKey = Symbol.replace;
  const spreadableKey = Symbol.isConcatSpreadable;
  const arrayProto = Array.prototype;
  const stringProto = String.prototype;
  // Called through bound calls, made now: quicker than Reflect.apply, and out of reach.
  const invoke = Function.prototype.call;
  function bound(f) { return apply(invoke.bind, invoke, [f]); }
  const weakGet = bound(WeakMap.prototype.get);
  const weakSet = bound(WeakMap.prototype.set);
  const isRawJSON = typeof JSON.isRawJSON === "function" ? JSON.isRawJSON : function () { return false; };
  function getter(proto, name) {
    const d = proto ? getOwnPropertyDescriptor(proto, name) : undefined;
    return d && d.get;
  }
  // Brand checks: true only for the engine's own kind of object, whatever its prototype says.
  function branded(check) {
    return function (v) { if (!check) return false; try { apply(check, v, []); return true; } catch (e) { return false; } };
  }
  const isBuffer = branded(getter(ArrayBuffer.prototype, "byteLength"));
  const isSharedBuffer = branded(getter(typeof SharedArrayBuffer === "function" ? SharedArrayBuffer.prototype : null, "byteLength"));
  const isNumberObject = branded(Number.prototype.valueOf);
  const isStringObject = branded(String.prototype.valueOf);
  const isBooleanObject = branded(Boolean.prototype.valueOf);
  function refuse() { throw new Refusal("Out of memory"); }
  function check(bytes) { if (bytes > cap) refuse(); }
  function isObject(v) { return (typeof v === "object" && v !== null) || typeof v === "function"; }
  // A count as the engine reads it; converted once, so a valueOf cannot answer twice.
  function count(v) { const n = trunc(NumberOf(v)); return n > 0 ? n : 0; }
  function primitive(v) { return isObject(v) ? NumberOf(v) : v; }
  // ToString as the engine does it (a symbol throws, an object's toString comes first).
  function textOf(v) { return typeof v === "string" ? v : `${v}`; }
  function text(self) {
    if (self === null || self === undefined) throw new Fault("String.prototype method called on null or undefined");
    return textOf(self);
  }
  // A list of our own: an array without a prototype, so no setter a page put on one is met.
  const setPrototypeOf = Object.setPrototypeOf;
  function list() {
    const items = [];
    setPrototypeOf(items, null);
    return items;
  }
  // What a wrapper hands the engine is a list of its own, filled from the call's own
  // arguments: nothing a page put on Array.prototype (an accessor at an index past the
  // arguments) is read or written on the way, and what was checked is what the engine gets.
  function ownArgs(given) {
    const args = list();
    const n = given.length;
    for (let i = 0; i < n; ++i) args[i] = given[i];
    return args;
  }
  // What the caps hand the engine to read (a proxy's handler, a descriptor, a handler's
  // answer) has no prototype: a trap or a descriptor's field the page put on Object.prototype
  // would be found on it too, and a trap would be handed the original behind a cap.
  function fix(object, name, value) {
    defineProperty(object, name, { __proto__: null, value, writable: false, enumerable: false, configurable: false });
  }
  function method(object, name, guard) {
    const original = object[name];
    if (typeof original !== "function") return;
    const capped = { [name]() { return apply(original, this, guard(this, ownArgs(arguments))); } }[name];
    fix(object, name, capped);
  }
  // A guard that only reads may read the engine's own argument list: it is made anew for each
  // call, and its items and length are its own, so nothing of the page's is met there.
  function capConstructor(holder, name, guard, readsOnly) {
    const original = holder[name];
    if (typeof original !== "function") return;
    const capped = new ProxyOf(original, {
      __proto__: null,
      apply(target, self, args) { return apply(target, self, guard(readsOnly ? args : ownArgs(args))); },
      construct(target, args, newTarget) {
        return construct(target, guard(readsOnly ? args : ownArgs(args)), newTarget === capped ? target : newTarget);
      },
    });
    fix(original.prototype, "constructor", capped);
    defineProperty(holder, name, { value: capped, writable: true, enumerable: false, configurable: true });
  }
  // The species of arrays stays the engine's: capped copies go through it.
  const species = getOwnPropertyDescriptor(Array, Symbol.species);
  if (species) defineProperty(Array, Symbol.species, { get: species.get, enumerable: false, configurable: false });

  function bufferArgs(args) {
    if (args.length > 0) args[0] = primitive(args[0]);
    check(count(args[0]));
    const options = args[1];
    if (isObject(options)) {
      const max = options.maxByteLength;
      args[1] = max === undefined ? undefined : { maxByteLength: primitive(max) };
      if (max !== undefined) check(count(args[1].maxByteLength));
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

  const typedProto = getPrototypeOf(Int8Array.prototype);
  const typedLength = getter(typedProto, "length");
  const isView = ArrayBuffer.isView;
  for (const name of ["Int8Array", "Uint8Array", "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array",
                      "Uint32Array", "Float16Array", "Float32Array", "Float64Array", "BigInt64Array", "BigUint64Array"]) {
    const type = globalThis[name];
    if (typeof type !== "function") continue;
    const size = type.BYTES_PER_ELEMENT;
    const held = size > 8 ? size : 8;  // what a value read from the source holds meanwhile
    capConstructor(globalThis, name, function (args) {
      const source = args[0];
      if (!isObject(source)) {
        check(count(source) * size);
      } else if (isView(source)) {
        let length = 0;
        try { length = apply(typedLength, source, []); } catch (e) { length = 0; }  // a DataView
        check(length * size);
      } else if (!isBuffer(source) && !isSharedBuffer(source)) {
        // The engine is handed what was checked: the iterator read here, or a copy of the
        // array-like no longer than the length read here.
        const iterate = source[iteratorKey];
        if (iterate !== undefined && iterate !== null) {
          if (typeof iterate !== "function") throw new Fault("Symbol.iterator is not a function");
          if (isArray(source)) check(count(source.length) * held);
          args[0] = { [iteratorKey]() { return apply(iterate, source, []); } };
        } else {
          const length = count(source.length);
          check(length * held);
          const copy = list();
          for (let i = 0; i < length; ++i) copy[i] = source[i];
          copy.length = length;
          args[0] = copy;
        }
      }
      return args;
    });
  }
  // A typed array's items are numbers: each at most as long as its type's longest one.
  const typedJoin = typedProto.join;
  const typedName = getter(typedProto, Symbol.toStringTag);
  const longest = create(null);
  const longestOf = { Int8Array: 4, Uint8Array: 3, Uint8ClampedArray: 3, Int16Array: 6, Uint16Array: 5, Int32Array: 11,
                    Uint32Array: 10, BigInt64Array: 20, BigUint64Array: 20 };
  for (const name in longestOf) longest[name] = longestOf[name];
  fix(typedProto, "join", {
    join(separator) {
      const length = apply(typedLength, this, []);
      const most = longest[apply(typedName, this, [])] || 24;  // a float's longest form
      separator = separator === undefined ? "," : textOf(separator);
      check((length * most + (length > 1 ? (length - 1) * separator.length : 0)) * 2);
      return apply(typedJoin, this, [separator]);
    },
  }.join);

  capConstructor(globalThis, "Array", function (args) {
    if (args.length === 1 && typeof args[0] === "number") check(count(args[0]) * 8);
    return args;
  }, true);
  method(arrayProto, "fill", function (self, args) {
    const length = count(self.length);
    const value = args[0];
    const from = args.length > 1 && args[1] !== undefined ? trunc(NumberOf(primitive(args[1]))) || 0 : 0;
    const to = args.length > 2 && args[2] !== undefined ? trunc(NumberOf(primitive(args[2]))) || 0 : length;
    const start = from < 0 ? (length + from > 0 ? length + from : 0) : (from < length ? from : length);
    const end = to < 0 ? (length + to > 0 ? length + to : 0) : (to < length ? to : length);
    check((end - start) * 8);
    // The range checked is the range filled, whatever the length reads as next.
    return [value, start, end];
  });

  // Joined from strings read here once, each item's at most once: the result's length is
  // known before the engine makes it. An array met again inside its own join joins as "",
  // as the engine's join does.
  const arrayJoin = arrayProto.join;
  const joining = list();
  let joinDepth = 0;
  fix(arrayProto, "join", {
    join(separator) {
      if (this === null || this === undefined) throw new Fault("Array.prototype.join called on null or undefined");
      const self = isObject(this) ? this : ObjectOf(this);
      const length = count(self.length);
      separator = separator === undefined ? "," : textOf(separator);
      let chars = length > 1 ? (length - 1) * separator.length : 0;
      check(chars * 2);
      for (let d = 0; d < joinDepth; ++d) if (joining[d] === self) return "";
      joining[joinDepth++] = self;
      try {
        const parts = list();
        for (let i = 0; i < length; ++i) {
          const item = self[i];
          const part = item === undefined || item === null ? "" : textOf(item);
          chars += part.length;
          if (chars * 2 > cap) refuse();
          parts[i] = part;
        }
        parts.length = length;
        return apply(arrayJoin, parts, [separator]);
      } finally {
        joining[--joinDepth] = undefined;
      }
    },
  }.join);

  // Arrays joined by concat, copied here: each item's spreading and length are read once
  // and the copy grows only as far as was checked (the engine would read both again, and a
  // page's getter could answer otherwise the second time). Elements count 8 bytes each.
  const ArrayOf = Array;
  const speciesKey = Symbol.species;
  function arrayLike(self, length) {
    if (!isArray(self)) return new ArrayOf(length);
    let make = self.constructor;
    if (isObject(make)) {
      make = make[speciesKey];
      if (make === null) make = undefined;
    }
    if (make === undefined) return new ArrayOf(length);
    if (typeof make !== "function") throw new Fault("species is not a constructor");
    return construct(make, [length]);
  }
  function put(target, index, value, plain) {
    if (plain) target[index] = value;
    else defineProperty(target, index, { __proto__: null, value, writable: true, enumerable: true, configurable: true });
  }
  fix(arrayProto, "concat", {
    concat(...items) {
      if (this === null || this === undefined) throw new Fault("Array.prototype.concat called on null or undefined");
      const self = isObject(this) ? this : ObjectOf(this);
      // First what each item brings (the whole checked before anything is copied), then the
      // copy, by what was read.
      const lengths = list();
      let total = 0;
      for (let i = -1; i < items.length; ++i) {
        const item = i < 0 ? self : items[i];
        let spreads = false;
        if (isObject(item)) {
          const flag = item[spreadableKey];
          spreads = flag !== undefined ? !!flag : isArray(item);
        }
        const length = spreads ? count(item.length) : -1;
        lengths[i + 1] = length;
        total += length < 0 ? 1 : length;
        check(total * 8);
      }
      const result = arrayLike(self, 0);
      // A plain array of ours takes its elements by assignment, the quick way.
      const plain = isArray(result) && getPrototypeOf(result) === arrayProto;
      let n = 0;
      for (let i = -1; i < items.length; ++i) {
        const item = i < 0 ? self : items[i];
        const length = lengths[i + 1];
        if (length < 0) {
          put(result, n++, item, plain);
          continue;
        }
        for (let k = 0; k < length; ++k, ++n) {
          if (k in item) put(result, n, item[k], plain);
        }
      }
      result.length = n;
      return result;
    },
  }.concat);

  // The copying methods, made here by what was read once: the engine would read the length
  // again to make the copy (a page's getter could answer otherwise the second time). Their
  // copies are new arrays of the engine's own kind, as the engine makes them.
  function integer(v) { return trunc(NumberOf(v)) || 0; }
  function objectOf(self, name) {
    if (self === null || self === undefined) throw new Fault("Array.prototype." + name + " called on null or undefined");
    return isObject(self) ? self : ObjectOf(self);
  }
  function made(length) {
    check(length * 8);
    return new ArrayOf(length);
  }
  const arraySort = arrayProto.sort;
  const copying = {
    toReversed() {
      const self = objectOf(this, "toReversed");
      const length = count(self.length);
      const result = made(length);
      for (let k = 0; k < length; ++k) result[k] = self[length - 1 - k];
      return result;
    },
    toSorted(compare) {
      if (compare !== undefined && typeof compare !== "function") throw new Fault("the comparator must be a function");
      const self = objectOf(this, "toSorted");
      const length = count(self.length);
      const result = made(length);
      for (let k = 0; k < length; ++k) result[k] = self[k];
      return apply(arraySort, result, [compare]);
    },
    with(index, value) {
      const self = objectOf(this, "with");
      const length = count(self.length);
      const relative = integer(index);
      const at = relative >= 0 ? relative : length + relative;
      if (at >= length || at < 0) throw new Refusal("index out of range");
      const result = made(length);
      for (let k = 0; k < length; ++k) result[k] = k === at ? value : self[k];
      return result;
    },
    toSpliced(start, skip, ...items) {
      const self = objectOf(this, "toSpliced");
      const length = count(self.length);
      const relative = integer(start);
      const from = relative < 0 ? (length + relative > 0 ? length + relative : 0) : (relative < length ? relative : length);
      let skipped = 0;
      if (arguments.length === 1) {
        skipped = length - from;
      } else if (arguments.length > 1) {
        const wanted = integer(skip);
        skipped = wanted < 0 ? 0 : (wanted < length - from ? wanted : length - from);
      }
      const result = made(length + items.length - skipped);
      let n = 0;
      for (let k = 0; k < from; ++k) result[n++] = self[k];
      for (let k = 0; k < items.length; ++k) result[n++] = items[k];
      for (let k = from + skipped; k < length; ++k) result[n++] = self[k];
      return result;
    },
  };
  for (const name of ["toReversed", "toSorted", "with", "toSpliced"]) {
    if (typeof arrayProto[name] === "function") fix(arrayProto, name, copying[name]);
  }

  const stringConcat = stringProto.concat;
  fix(stringProto, "concat", {
    concat(...items) {
      const self = typeof this === "string" ? this : text(this);
      let chars = self.length;
      const parts = list();
      for (let i = 0; i < items.length; ++i) {
        const part = textOf(items[i]);
        chars += part.length;
        if (chars * 2 > cap) refuse();
        parts[i] = part;
      }
      parts.length = items.length;
      return apply(stringConcat, self, parts);
    },
  }.concat);

  // Replacements are made by a function of ours, which counts what the result grows by as
  // the engine asks for each one: a replacement string is expanded here, as the engine
  // would ($&, $1, $<name>, ...). A plain string replaced by a plain string in a subject
  // too short for the result to reach the cap goes to the engine as it is.
  const stringSlice = stringProto.slice;
  const stringIndexOf = stringProto.indexOf;
  function substitution(template, matched, position, subject, captures, groups) {
    let out = "";
    let at = 0;
    for (;;) {
      const dollar = apply(stringIndexOf, template, ["$", at]);
      if (dollar < 0 || dollar + 1 >= template.length) break;
      out += apply(stringSlice, template, [at, dollar]);
      const next = template[dollar + 1];
      at = dollar + 2;
      if (next === "$") {
        out += "$";
      } else if (next === "&") {
        out += matched;
      } else if (next === "`") {
        out += apply(stringSlice, subject, [0, position]);
      } else if (next === "'") {
        const tail = position + matched.length;
        if (tail < subject.length) out += apply(stringSlice, subject, [tail]);
      } else if (next >= "0" && next <= "9") {
        let digits = 1;
        let index = NumberOf(next);
        const second = template[dollar + 2];
        if (second !== undefined && second >= "0" && second <= "9") {
          const two = index * 10 + NumberOf(second);
          if (two >= 1 && two <= captures.length) { digits = 2; index = two; }
        }
        if (index >= 1 && index <= captures.length) {
          const capture = captures[index - 1];
          if (capture !== undefined) out += textOf(capture);
          at = dollar + 1 + digits;
        } else {
          out += "$" + next;
        }
      } else if (next === "<" && groups !== undefined) {
        const close = apply(stringIndexOf, template, [">", dollar]);
        if (close < 0) {
          out += "$<";
        } else {
          const capture = groups[apply(stringSlice, template, [dollar + 2, close])];
          if (capture !== undefined) out += textOf(capture);
          at = close + 1;
        }
      } else {
        out += "$" + next;
      }
    }
    return out + apply(stringSlice, template, [at]);
  }
  // A pattern of the engine's own, none of whose parts the page has changed, matches at most
  // once a position and captures only pieces of the subject: what its replacements can add
  // is known before it runs.
  const regExpProto = RegExp.prototype;
  const isRegExp = branded(getter(regExpProto, "source"));
  const getOwnPropertyNames = Object.getOwnPropertyNames;
  const regExpReplace = regExpProto[replaceKey];
  const regExpParts = list();
  let regExpPartCount = 0;
  for (const part of ["exec", "flags", "global", "unicode", "unicodeSets", "hasIndices", "sticky", "ignoreCase",
                      "multiline", "dotAll"]) {
    const d = getOwnPropertyDescriptor(regExpProto, part);
    if (d) regExpParts[regExpPartCount++] = { name: part, value: d.value, get: d.get };
  }
  function untouched(search) {
    if (!isRegExp(search) || getPrototypeOf(search) !== regExpProto) return false;
    const own = getOwnPropertyNames(search);
    if (own.length !== 1 || typeof search.lastIndex !== "number") return false;
    for (let i = 0; i < regExpPartCount; ++i) {
      const part = regExpParts[i];
      const d = getOwnPropertyDescriptor(regExpProto, part.name);
      if (d === undefined || d.value !== part.value || d.get !== part.get) return false;
    }
    return true;
  }
  const hasOwn = Object.hasOwn;
  const engineExec = regExpProto.exec;
  // A replacement by a pattern of the engine's kind, whose exec is the engine's, is handed to
  // the engine with a copy of the pattern (its source and flags; its lastIndex carried over
  // and back) whose exec and replace are the engine's own on a frozen prototype, and which
  // takes no parts of its own: whatever the page's code does while the engine runs (a
  // getter of a flag), each match is one the engine's exec finds, at most one a position, so
  // that what the replacements add is known before it runs. The engine's quick path stays.
  const globalOf = getter(regExpProto, "global");
  const RegExpOf = RegExp;
  const preventExtensions = Object.preventExtensions;
  const replaceProto = freeze(create(regExpProto, {
    exec: { value: engineExec },
    [replaceKey]: { value: regExpReplace },
  }));
  function ReplaceCopy() {}
  ReplaceCopy.prototype = replaceProto;
  const replaceCopies = new WeakMapOf();
  fix(replaceCopies, "get", WeakMapOf.prototype.get);
  fix(replaceCopies, "set", WeakMapOf.prototype.set);
  let lastReplaced;
  const asItIs = freeze({});
  function replaceCopyOf(search) {
    if (getPrototypeOf(search) !== regExpProto) return undefined;
    if (patternAsItIs(search)) return asItIs;
    // A copy of the same source and flags serves every pattern while none of the page's code
    // can reach that copy (see the sizes): one written in a loop is a new one each time.
    if (hasOwn(search, "exec") || search.exec !== engineExec || typeof search.lastIndex !== "number") return undefined;
    const shared = sharedReplaceCopy(search, ReplaceCopy);
    if (shared !== undefined) return shared;
    let copy = replaceCopies.get(search);
    if (copy === undefined) {
      // The engine's kind told by a flag's getter, which makes no string, as the source's does.
      let global;
      try { global = apply(globalOf, search, []); } catch (e) { return undefined; }
      copy = { pattern: preventExtensions(construct(RegExpOf, [search], ReplaceCopy)), global };
      // Kept for a pattern replaced by twice.
      if (search === lastReplaced) replaceCopies.set(search, copy);
      lastReplaced = search;
    }
    if (hasOwn(search, "exec") || search.exec !== engineExec || typeof search.lastIndex !== "number") return undefined;
    return copy;
  }
  // A pattern compiled again is copied again.
  function forgetCopies(search) {
    if (isObject(search)) replaceCopies.set(search, undefined);
    if (search === lastReplaced) lastReplaced = undefined;
  }
  // The pattern's lastIndex as the engine's steps leave it: a global one's set to 0 first (as
  // the engine does, which fails where it cannot be written), a sticky one's read and moved.
  function replacedBy(original, subject, search, copy, template) {
    const pattern = copy.pattern;
    if (copy.global) search.lastIndex = 0;
    pattern.lastIndex = search.lastIndex;
    const made = original.call(subject, pattern, template);
    if (pattern.lastIndex !== search.lastIndex) search.lastIndex = pattern.lastIndex;
    return made;
  }
  // Whether the result stays within the cap whatever matches: each "$" of the template brings
  // in at most the subject's length.
  function grows(subject, template) {
    const length = subject.length;
    // Every character a "$" first: short text passes without looking at the template.
    if (((length + 1) * (template.length + template.length * length) + length) * 2 <= cap) return true;
    let dollars = 0;
    if (template.length <= 64) {
      for (let i = 0; i < template.length; ++i) if (template[i] === "$") ++dollars;
    } else {
      for (let at = apply(stringIndexOf, template, ["$"]); at >= 0; at = apply(stringIndexOf, template, ["$", at + 1])) {
        ++dollars;
      }
    }
    return ((length + 1) * (template.length + dollars * length) + length) * 2 <= cap;
  }
  // Compiles the wrappers made as code of their own (here and in the sizes).
  const FunctionOf = Function;
  const replaceParams = ["name", "original", "text", "grows", "isObject", "patternAsItIs", "otherwise"];
  const replaceWrapper = `"use strict"; const otherKinds = function (self, search, replacement) {
    const subject = typeof self === "string" ? self : text(self);
    if (typeof search !== "string" && typeof replacement === "string" && isObject(search) && patternAsItIs(search) &&
        grows(subject, replacement)) {
      return original.call(subject, search, replacement);
    }
    return otherwise(subject, search, replacement);
  };
  return { [name](search, replacement) {
    if (typeof this === "string" && typeof search === "string" && typeof replacement === "string" &&
        grows(this, replacement)) {
      return original.call(this, search, replacement);
    }
    return otherKinds(this, search, replacement);
  } }[name];`;
  function replacing(name) {
    const original = stringProto[name];
    // Out of the page's reach once replaced: called directly, through a call of its own.
    fix(original, "call", invoke);
    // A string replaced by a string in a string, the commonest, is all the wrapper itself
    // does: that small, the engine takes it into the caller and keeps its own quick
    // replacement (with the patterns' test beside it, a fifth of the call was ours). A pattern
    // as made replaced by a string has a call of its own next, and the rest is apart: the
    // engine sees one kind of search at each call. Code of its own for each name, as the
    // sizes' wrappers are (see there). Finding a pattern as it is runs none of the page's
    // code, so the rest may look at it anew.
    fix(stringProto, name, apply(FunctionOf, undefined, replaceParams.concat(replaceWrapper))(
        name, original, text, grows, isObject, patternAsItIs, replacedOtherwise));
    function replacedOtherwise(subject, search, replacement) {
      // As the engine does, a replacer is looked for on objects only.
      const custom = isObject(search) && search[replaceKey];
      if (!custom && isObject(search)) search = textOf(search);
      const given = typeof replacement === "function" ? replacement : undefined;
      const template = given ? "" : textOf(replacement);
      const copy = custom === regExpReplace ? replaceCopyOf(search) : undefined;
      if (!given && (!custom || copy !== undefined) && grows(subject, template)) {
        if (copy === undefined || copy === asItIs) return original.call(subject, search, template);
        return replacedBy(original, subject, search, copy, template);
      }
      return counted(subject, search, given, template);
    }
    // Apart, so that the quick way above makes no closure and stays small enough for the
    // engine to take into the caller.
    function counted(subject, search, given, template) {
      // The result: the subject less what the engine takes out of it, plus each replacement.
      let chars = subject.length;
      let next = 0;
      const replace = function (matched) {
        // (matched, captures..., position, subject[, groups]): the position is a number
        // and the subject a string, so the groups come last when the subject does not.
        const last = arguments.length;
        const tail = typeof arguments[last - 2] === "number" ? last - 2 : last - 3;
        const named = tail === last - 3 ? arguments[last - 1] : undefined;
        const position = arguments[tail];
        const made = given ? textOf(apply(given, undefined, arguments))
                           : substitution(template, matched, position, subject, apply(arraySlice, arguments, [1, tail]), named);
        chars += made.length;
        if (position >= next) {
          const end = position + matched.length;
          chars -= (end < subject.length ? end : subject.length) - position;
          next = end;
        }
        if (chars * 2 > cap) refuse();
        return made;
      };
      return apply(original, subject, [search, replace]);
    }
  }
  const arraySlice = arrayProto.slice;
  replacing("replace");
  replacing("replaceAll");

  // JSON made through a replacer of ours, called by the engine for every value it writes:
  // the text grows by what each value adds (keys, quotes and escapes, indentation), counted
  // before the engine writes it. Boxed primitives are opened here, once. A page's replacer
  // runs first; a page's list of names is kept by handing the engine, for each object, a
  // view of just those names in their order.
  const jsonStringify = JSON.stringify;
  // What escaping adds to a string, as the engine's own JSON says, a piece at a time (a pair
  // of surrogates cut in two counts as two escapes: more, never less).
  // Most text has nothing to escape, which one search tells (the engine's own JSON takes
  // far longer over the same text).
  const escapable = /[\u0000-\u001f"\\\ud800-\udfff]/;
  const regExpExecOf = regExpProto.exec;
  function escaped(s) {
    if (apply(regExpExecOf, escapable, [s]) === null) return 0;
    let more = 0;
    for (let at = 0; at < s.length; at += 1 << 20) {
      const piece = apply(stringSlice, s, [at, at + (1 << 20)]);
      more += apply(jsonStringify, undefined, [piece]).length - 2 - piece.length;
    }
    return more;
  }
  // A value of plain objects, arrays and primitives goes to the engine as it is when
  // nothing in it can run the page's code as the engine writes it (a toJSON, a getter, a
  // proxy, a boxed primitive, a hole read through the prototypes): what the engine writes is
  // then at most what a walk of its nodes counts (six characters for each of a string's, 24
  // for a number). Anything else, or past the walk's budget, is counted as it is written.
  // The walk's budget is in steps (a node or a property looked at, hidden ones too), so one
  // that gives up costs at most a few thousand descriptor reads, a fraction of what counting
  // the same value costs; a table of a few hundred rows fits.
  const objectProto = ObjectOf.prototype;
  const quickSteps = 4096;
  const quickChars = 1 << 20;
  function plainAndSmall(value) {
    // Once the page has made a proxy any object may be one, whose traps are the page's.
    if (proxiesMade || getOwnPropertyDescriptor(objectProto, "toJSON") !== undefined ||
        getOwnPropertyDescriptor(arrayProto, "toJSON") !== undefined || getPrototypeOf(arrayProto) !== objectProto) {
      return false;
    }
    const stack = list();
    let depth = 0;
    stack[depth++] = value;
    let steps = 0;
    let chars = 0;
    while (depth > 0) {
      if (++steps > quickSteps || chars > quickChars) return false;
      const v = stack[--depth];
      const type = typeof v;
      if (type === "string") {
        chars += v.length * 6 + 2;
      } else if (type === "number") {
        chars += 24;
      } else if (type === "boolean" || v === null || v === undefined) {
        chars += 5;
      } else if (type === "object") {
        const proto = getPrototypeOf(v);
        chars += 2;
        if (isArray(v)) {
          if (proto !== arrayProto || getOwnPropertyDescriptor(v, "toJSON") !== undefined) return false;
          const length = v.length;
          steps += length;
          if (steps > quickSteps) return false;
          for (let i = 0; i < length; ++i) {
            // A hole is read through the prototypes, where the page may have put a getter.
            const d = getOwnPropertyDescriptor(v, i);
            if (d === undefined || !hasOwn(d, "value")) return false;
            chars += 1;
            stack[depth++] = d.value;
          }
        } else {
          if (proto !== objectProto && proto !== null) return false;
          const names = getOwnPropertyNames(v);
          steps += names.length;
          if (steps > quickSteps) return false;
          for (let i = 0; i < names.length; ++i) {
            const name = names[i];
            const d = getOwnPropertyDescriptor(v, name);
            if (name === "toJSON" || !hasOwn(d, "value")) return false;
            if (!d.enumerable) continue;
            chars += name.length * 6 + 4;
            stack[depth++] = d.value;
          }
        }
      } else {
        return false;  // a function (whose toJSON is looked up), a symbol, a BigInt
      }
    }
    return chars <= quickChars && chars * 2 <= cap && !jsonTooLong(chars);
  }
  const viewDescriptor = freeze({ __proto__: null, value: undefined, writable: true, enumerable: true, configurable: true });
  fix(JSON, "stringify", {
    stringify(value, replacer, space) {
      if (replacer === undefined && space === undefined && plainAndSmall(value)) {
        return apply(jsonStringify, undefined, [value]);
      }
      if (isObject(space)) {
        if (isNumberObject(space)) space = NumberOf(space);
        else if (isStringObject(space)) space = textOf(space);
      }
      let gap = "";
      if (typeof space === "number") {
        const n = trunc(space) || 0;
        gap = n >= 1 ? apply(stringSlice, "          ", [0, n > 10 ? 10 : n]) : "";
      } else if (typeof space === "string") {
        gap = apply(stringSlice, space, [0, 10]);
      }
      const given = typeof replacer === "function" ? replacer : undefined;
      let names;
      if (!given && isArray(replacer)) {
        names = list();
        let n = 0;
        const length = count(replacer.length);
        for (let i = 0; i < length; ++i) {
          const v = replacer[i];
          let item;
          if (typeof v === "string") item = v;
          else if (typeof v === "number" || isNumberObject(v) || isStringObject(v)) item = textOf(v);
          if (item === undefined) continue;
          let seen = false;
          for (let j = 0; j < n && !seen; ++j) seen = names[j] === item;
          if (!seen) names[n++] = item;
        }
        names.length = n;
        names = freeze(apply(arraySlice, names, []));
      }
      const depths = new WeakMapOf();
      const views = new WeakMapOf();
      // How deep a holder is (only indentation needs it); -1: the engine's own, around the value.
      let root = true;
      const depthOf = function (holder) {
        if (root) { root = false; return -1; }
        if (!gap) return 0;
        const d = weakGet(depths, holder);
        return d === undefined ? -1 : d;
      };
      const viewTraps = {
        ownKeys() { return names; },
        getOwnPropertyDescriptor() { return viewDescriptor; },
      };
      // Strings count their quotes at once and their escapes (at most 5 more characters a
      // character) only once the text could pass the cap with them (slack: what may come).
      let chars = 0;
      let unscanned = list();
      let unscannedCount = 0;
      let slack = 0;
      const quoted = function (s) {
        if (s.length > 0) {
          unscanned[unscannedCount++] = s;
          slack += s.length * 5;
        }
        return s.length + 2;
      };
      const settle = function () {
        if ((chars + slack) * 2 <= cap && !jsonTooLong(chars + slack)) return;
        for (let i = 0; i < unscannedCount; ++i) chars += escaped(unscanned[i]);
        for (let i = 0; i < unsureCount; ++i) {
          if (isNumberObject(unsure[i])) chars += 22;
          else if (isBooleanObject(unsure[i])) chars += 3;
        }
        unscanned = list();
        unscannedCount = 0;
        unsure = list();
        unsureCount = 0;
        slack = 0;
        if (chars * 2 > cap) refuse();
        if (jsonTooLong(chars)) throw new Refusal("JSON.stringify: its input is too large");
      };
      // A boxed string is opened here, once: the engine would ask its toString again. Boxed
      // numbers and booleans come out short whatever their valueOf says; each object counts
      // the longest of those until the text could pass the cap (telling them apart costs an
      // exception for every plain object).
      let unsure = list();
      let unsureCount = 0;
      const counting = function (key, v) {
        if (given) v = apply(given, this, [key, v]);
        if (isObject(v) && typeof v !== "function") {
          // A boxed string's length is its own: no getter of a page's answers for it.
          if (typeof v.length === "number" && !isArray(v) && isStringObject(v)) v = textOf(v);
        }
        const depth = depthOf(this);
        const inArray = depth >= 0 && isArray(this);
        const written = v !== undefined && typeof v !== "function" && typeof v !== "symbol";
        if (depth >= 0 && (written || inArray)) {
          chars += 1 + (gap ? 1 + gap.length * (depth + 1) : 0);
          if (!inArray) chars += quoted(key) + 1 + (gap ? 1 : 0);
        }
        if (typeof v === "string") chars += quoted(v);
        else if (typeof v === "number") chars += finite(v) ? textOf(v).length : 4;
        else if (typeof v === "boolean") chars += v ? 4 : 5;
        else if (v === null || (!written && inArray)) chars += 4;
        else if (isObject(v) && written) {
          if (isRawJSON(v)) {
            chars += v.rawJSON.length;
          } else {
            chars += 2 + (gap ? 1 + gap.length * (depth + 1) : 0);
            if (!isArray(v)) {
              unsure[unsureCount++] = v;
              slack += 22;  // "-1.2345678901234567e-308" less "{}"
            }
            if (names && !isArray(v)) {
              // One view for one object, so the engine still finds a cycle.
              const source = v;
              v = weakGet(views, source);
              if (v === undefined) {
                v = new ProxyOf(create(null), {
                  __proto__: null,
                  ownKeys: viewTraps.ownKeys,
                  getOwnPropertyDescriptor: viewTraps.getOwnPropertyDescriptor,
                  get(target, name) { return source[name]; },
                });
                weakSet(views, source, v);
              }
            }
            if (gap) weakSet(depths, v, depth + 1);
          }
        }
        settle();
        return v;
      };
      return apply(jsonStringify, undefined, [value, counting, gap]);
    },
  }.stringify);

  const repeat = bound(stringProto.repeat);
  // The common case (a string and a number) checked without converting anything.
  function padded(original, self, length, fill) {
    if (typeof self !== "string") self = text(self);
    if (typeof length !== "number") length = primitive(length);
    if (fill !== undefined && typeof fill !== "string") fill = textOf(fill);
    if (length * 2 > cap && (fill === undefined || fill.length > 0)) refuse();
    return original.call(self, length, fill);
  }
  fix(stringProto, "repeat", {
    repeat(times) {
      const self = typeof this === "string" ? this : text(this);
      if (typeof times !== "number") times = primitive(times);
      if (self.length * times * 2 > cap) check(self.length * count(times) * 2);
      return repeat(self, times);
    },
  }.repeat);
  // A string padded to a length within the cap by a string or the default, the commonest, is
  // handed to the engine with one compare, by code of its own for each name (see replace).
  const padParams = ["name", "original", "cap", "padded"];
  const padWrapper = `"use strict"; return { [name](length, fill) {
    if (typeof this === "string" && typeof length === "number" && length * 2 <= cap) {
      if (fill === undefined) return original.call(this, length);
      if (typeof fill === "string") return original.call(this, length, fill);
    }
    return padded(original, this, length, fill);
  } }[name];`;
  for (const name of ["padStart", "padEnd"]) {
    const original = stringProto[name];
    fix(original, "call", invoke);
    fix(stringProto, name, apply(FunctionOf, undefined, padParams.concat(padWrapper))(name, original, cap, padded));
  }
)JS";

// The caps' scope closes after the built-ins capped by their input's size and the text guard.
const char* const kCapsEnd = R"JS(
  // The caps' own matches leave nothing in the patterns' legacy statics (RegExp.lastMatch and
  // the like) that the page would read as its own.
  /(?:)/.exec("");
})();
)JS";

// A capped built-in's first call on a new global object costs several times its later ones
// (its code linked to that global, the engine's objects for it made), tens of microseconds
// each. A context made ahead calls the usual ones once, on small values of its own, so that
// a page's first calls cost what its later ones do. Each call may be refused under small
// bounds, which warms it as well. Nothing of it is left where a page could see it. (The
// patterns' legacy statics, RegExp.lastMatch and the like, which it sets, are out of a page's
// reach: the capped constructor in their way answers none of them.)
const char* const kWarmUp = R"JS(
(function () {
"use strict";
const calls = [
  () => JSON.stringify([["content-type", "text/plain"]]),
  () => JSON.stringify({ a: 1, b: [true, null, "x"] }),
  () => "a b".replace(/\s+/g, " "),
  () => "a-b".replace("-", "+"),
  () => "a".replace(/a/, m => m),
  () => "a".replaceAll("a", "b"),
  () => "a,b".split(","),
  () => "a|b".split(/\|/),
  () => "a1".match(/\d+/),
  () => new RegExp("a", "g").test("a"),
  () => "A".toLowerCase() + "a".toUpperCase(),
  () => "a,b".lastIndexOf(","),
  () => [1, 2].join(","),
  () => [1].concat([2]),
  () => "a".concat("b"),
  () => encodeURIComponent("a b") + encodeURI("a"),
  () => Object.keys({ a: 1 }).length + Object.entries({ a: 1 }).length,
  () => Object.assign({}, { a: 1 }),
  () => "x".padStart(3, " ") + "x".padEnd(3) + "-".repeat(3),
  () => new Array(2).fill(0),
  () => Array.from("ab"),
  () => new Uint8Array(4),
  () => Object.defineProperty({}, "a", { value: 1 }) && Reflect.defineProperty({}, "a", { value: 1 }),
  () => Object.defineProperties({}, { a: { value: 1 } }),
  () => Object.freeze(Object.create(null)),
  () => Object.setPrototypeOf({}, null),
  () => Object.getOwnPropertyNames({ a: 1 }).length + Reflect.ownKeys({ a: 1 }).length + Object.values({ a: 1 }).length,
  () => new Function("a", "return a")(1),
];
for (let i = 0; i < calls.length; ++i) {
  try { calls[i](); } catch (e) {}
}
/(?:)/.exec("");  // as the caps leave the patterns' legacy statics
})();
)JS";

}  // namespace

// Unlike the bootstrap texts, this script does not touch __qmx, so it can run once the bridge is
// gone from the global. Its arrow functions look the built-ins up when called: run before the
// caps, it would warm the originals and leave the wrappers cold. Each entry has a try of its own,
// so one refusal does not stop the next. Under a limit of 16 bytes, the second entry would write
// 27 characters, 54 bytes, and ends in a RangeError; the third still runs.
const char* webScriptWarmUp() {
  // A string literal, so it needs no building at the first call as the joined texts below do, and
  // the pointer stays valid for the whole process. The caller does not free it.
  return kWarmUp;
}

// The limit itself is not part of the text: kCaps asks the bridge for it through
// q.allocationLimit() as it runs, so one text serves pages with different limits. An answer of 0
// or NaN becomes Infinity there, and the byte checks then let every size pass. With a limit of
// 1,000,000, new Uint8Array(1000000) passes, as only more than the limit is refused, while
// "x".repeat(600000) counts two bytes for each character, 1,200,000 in all, and throws a
// RangeError before the engine makes the string.
const char* webScriptBootstrap(bool capped) {
  // The order is fixed by scope. kCaps leaves its inner function open and uses names it does not
  // declare, such as jsonTooLong and patternAsItIs, so the sizes and the text guard must join it
  // before kCapsEnd closes that function. patternAsItIs is even read while kCaps runs, when
  // replacing hands it to the wrappers, so it has to exist by then, as a hoisted function
  // declaration does. The DOM and window pieces come after the inner scope, still inside the outer
  // one: they see q and find the capped built-ins in place. The first operand is made a
  // std::string because two char pointers cannot be added.
  static const std::string withCaps = std::string(kOpening) + kCaps + webScriptBootstrapSizes() +
                                      webScriptBootstrapText() + kCapsEnd + webScriptBootstrapDom() +
                                      webScriptBootstrapWindow();
  // The four pieces of the caps' scope are left out together, as none works without the others.
  // kCapsEnd without kCaps would close the outer function instead, cutting the DOM and window
  // pieces off from q and leaving their own closing without a match; kCaps without kCapsEnd would
  // leave a function open. Either way the whole text fails to compile and nothing of it runs. This
  // shorter text also serves as the second half after webScriptBootstrapCaps, whose wrappers it
  // then finds on the global.
  static const std::string withoutCaps = std::string(kOpening) + webScriptBootstrapDom() + webScriptBootstrapWindow();
  // The first call builds both strings, whichever one it asks for, and the language guards that
  // initialisation when several threads arrive at once. Neither string changes afterwards, so each
  // later call returns the same pointer for the same argument. The strings belong to this
  // function: the caller does not free them, and does not use them once static objects are
  // destroyed at exit.
  return capped ? withCaps.c_str() : withoutCaps.c_str();
}

// Running this and then webScriptBootstrap(false) on the same global gives the order that
// webScriptBootstrap(true) has in one script. The two cannot be swapped, or the DOM and window
// pieces would take the originals. Both texts start with kOpening, which deletes __qmx, so the
// bridge must be set again between them. The capped text must not follow this one: kCaps would try
// to replace ArrayBuffer.prototype.constructor a second time, and the first run made it neither
// writable nor configurable, so defineProperty throws a TypeError and the rest of the script does
// not run.
const char* webScriptBootstrapCaps() {
  // The caps' scope uses nothing of the bridge's but the bridge itself, so it runs as a
  // script of its own in the same order: the rest then takes the capped built-ins.
  static const std::string caps = std::string(kOpening) + kCaps + webScriptBootstrapSizes() + webScriptBootstrapText() +
                                  kCapsEnd + "})();\n";
  // Two functions are closed by the end of this text: kCapsEnd closes the one kCaps opened, and
  // the "})();" joined last closes the one from kOpening, which in the full texts is left to the
  // pieces behind the caps. Without that last piece the script would not compile. The string is
  // built at the first call and kept, so the pointer is the same at each call and is not the
  // caller's to free.
  return caps.c_str();
}

}  // namespace platform
