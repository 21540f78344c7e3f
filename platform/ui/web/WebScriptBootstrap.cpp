// The page engine's script side, in three parts run as one script (one scope): this file
// opens it and caps what single built-in calls may allocate; the DOM and the window (location,
// timers, requests) follow from files of their own, joined here in that order.

#include "platform/ui/web/WebScriptBootstrap.h"

#include <string>

#include "platform/ui/web/WebScriptBootstrapParts.h"

namespace platform {

namespace {

const char* const kOpening = R"JS(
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
)JS";

}  // namespace

const char* webScriptBootstrap() {
  static const std::string script = std::string(kOpening) + webScriptBootstrapDom() + webScriptBootstrapWindow();
  return script.c_str();
}

}  // namespace platform
