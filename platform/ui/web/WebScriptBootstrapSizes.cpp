// The script side's caps on built-ins the engine runs in one piece, by their input's size.
// Runs inside the caps' scope that the opening part (WebScriptBootstrap.cpp) begins, with its
// helpers and the originals it took.

#include "platform/ui/web/WebScriptBootstrapParts.h"

namespace platform {

// Supplies the script that puts size limits in front of built-ins the engine runs in one go. A row
// in `sizes` tells where a built-in lives, how its input is measured and what a unit costs in
// nanoseconds and bytes; the loop at the end replaces the built-in with a wrapper. A call that
// passes its row's quick test goes nearly straight to the original. Otherwise the row's own sizing
// converts the arguments, `fits` throws if they cost too much, and the original gets the converted
// values, so page code can't answer differently a second time. Proxies and pattern copies are
// tracked in shared state that these steps consult.
const char* webScriptBootstrapSizes() {
  // The script ends at the first closing delimiter of the raw string, so that sequence can't
  // appear inside it. `shortOf` turns a row's costs into a length: with a budget of 1000 ms, 1e9
  // ns over toUpperCase's 60 gives 16,666,666 characters, or fewer if `cap` over 13 bytes is
  // smaller. With `pairs` it solves n + n*n/pairs = most: for normalize, 1e9 over 560 is 1,785,714
  // units, and pairs of 256 give n = 21,253 when time is the tighter bound. The quick test for
  // splitting by a pattern leaves its finding in `splitting`, which `splitBy` must take before
  // anything else runs.
  return R"JS(
  // Normalization, collation, case mapping, locale formatting, URI encoding, the lists of an
  // object's own keys and the like each run inside the engine from start to end: its time
  // limit takes effect only back in script and the memory budget is charged only after, so
  // one call could hold the app for many seconds or make gigabytes. Each is refused
  // (RangeError) up front when the size of its input, read here once, is past what its worst
  // input gets through in the page's time for one built-in call, or would make more than one
  // call may allocate. What was read is what the engine gets: strings converted here, lists
  // copied. A page can replace these functions with its own; the originals stay out of reach.
  const budget = NumberOf(q.builtInMilliseconds()) * 1e6;  // ns; 0: bound by memory only
  function jsonTooLong(chars) { return budget > 0 && chars * jsonRow.ns > budget; }
  // Time and memory alike grow with the units, but where the time is quadratic in them
  // (marks), the memory grows with the characters.
  function past(units, row, chars) {
    return (budget > 0 && units * row.ns > budget) || (chars === undefined ? units : chars) * row.bytes > cap;
  }
  function fits(units, row, chars) {
    if (past(units, row, chars)) throw new Refusal(row.name + ": its input is too large");
  }
  function place(holder, key, value) {
    defineProperty(holder, key, { value, writable: true, enumerable: false, configurable: true });
  }
  // An original the page cannot reach is called as original.call(...), through a call of its
  // own that cannot change: the engine makes that a direct call, where a bound call or
  // Reflect.apply costs as much again as a short built-in itself.
  const callFixed = freeze({ __proto__: null, value: invoke, writable: false, enumerable: false, configurable: false });
  function direct(f) {
    defineProperty(f, "call", callFixed);
    return f;
  }
  // A map of the caps' own, whose get and set are its own, called directly likewise.
  const weakMapGet = WeakMapOf.prototype.get;
  const weakMapSet = WeakMapOf.prototype.set;
  function privateMap() {
    const m = new WeakMapOf();
    fix(m, "get", weakMapGet);
    fix(m, "set", weakMapSet);
    return m;
  }
  const regExpExec = regExpProto.exec;
  const legacyStatics = { __proto__: null };
  for (const name of ["$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "input", "$_", "lastMatch", "$&",
                      "lastParen", "$+", "leftContext", "$`", "rightContext", "$'", "multiline", "$*"]) {
    legacyStatics[name] = true;
  }
  const stringValueOf = stringProto.valueOf;
  const isExtensible = Object.isExtensible;
  const ArrayMade = Array;
  const splitKey = Symbol.split;
  const matchKey = Symbol.match;

  // Reordering combining marks is quadratic in a run of them, and real text has at most a
  // few in a row: a string with a run of more than 32 (after decomposition: U+FF9E and U+FF9F
  // decompose to marks) costs as one run of its whole length. A string too short to pass a
  // bound even so is not searched.
  const markRun = /(?:^|[^\p{M}\uFF9E\uFF9F])[\p{M}\uFF9E\uFF9F]{33}/u;
  function worstOf(s, row) { return s.length + s.length * s.length / row.pairs; }
  function marked(strings, row) {
    let units = 0;
    let chars = 0;
    for (let i = 0; i < strings.length; ++i) {
      units += worstOf(strings[i], row);
      chars += strings[i].length;
    }
    if (past(units, row, chars)) {
      units = 0;
      for (let i = 0; i < strings.length; ++i) {
        const s = strings[i];
        units += apply(regExpExec, markRun, [s]) !== null ? worstOf(s, row) : s.length;
      }
    }
    fits(units, row, chars);
  }

  // A list of locales, copied as the engine reads one (a length, then the items present, each
  // a string or a Locale); each index costs a unit, each item 100 more, each character one.
  const LocaleOf = typeof Intl === "object" && typeof Intl.Locale === "function" ? Intl.Locale : undefined;
  const isLocale = branded(getter(LocaleOf ? LocaleOf.prototype : null, "baseName"));
  const localeText = LocaleOf ? LocaleOf.prototype.toString : undefined;
  const localeRow = { name: "a list of locales", ns: 8, bytes: 4 };
  function locales(args, at) {
    const v = args[at];
    if (v === undefined) return;
    if (typeof v === "string") return fits(v.length, localeRow);
    if (!isObject(v) || isLocale(v)) return;
    const length = count(v.length);
    let units = length;
    fits(units, localeRow);
    const copy = list();
    let n = 0;
    for (let k = 0; k < length; ++k) {
      if (!(k in v)) continue;
      const item = v[k];
      if (typeof item !== "string" && !isObject(item)) throw new Fault("locale should be a string or an object");
      const tag = typeof item === "string" ? item : isLocale(item) ? apply(localeText, item, []) : textOf(item);
      units += 100 + tag.length;
      fits(units, localeRow);
      copy[n++] = tag;
    }
    copy.length = n;
    args[at] = copy;
  }

  // How many own keys listing an object's makes: a string's, an array's and a typed array's
  // by their length, through the proxies made of them (an object of another kind is not known
  // ahead; what the page put in one, it made step by step itself).
  const proxied = privateMap();
  // Until the page makes its first proxy, no object is one: nothing to look up.
  let proxiesMade = false;
  const ownKey = Object.hasOwn;
  // A String object's own length is fixed; looked at first, so that other objects are not
  // put through the brand check, which costs them an exception.
  function isTextObject(v) {
    const d = getOwnPropertyDescriptor(v, "length");
    return d !== undefined && d.writable === false && d.configurable === false && isStringObject(v);
  }
  function keyed(v) {
    for (let d = 0; proxiesMade && d < 1000 && isObject(v); ++d) {
      const target = proxied.get(v);
      if (target === undefined) break;
      v = target;
    }
    if (typeof v === "string") return v.length;
    if (!isObject(v)) return 0;
    if (isArray(v)) return count(v.length);
    // Neither a String object (whose length is its own) nor a typed array with items (whose
    // first is its own): an object whose keys the page made one by one.
    if (!ownKey(v, "length") && !ownKey(v, 0)) return 0;
    if (isView(v)) {
      try { return apply(typedLength, v, []); } catch (e) { return 0; }
    }
    return isTextObject(v) ? apply(stringValueOf, v, []).length : 0;
  }
  const ProxyMade = new ProxyOf(ProxyOf, {
    __proto__: null,
    construct(target, args, newTarget) {
      const made = construct(target, args, newTarget === ProxyMade ? target : newTarget);
      proxiesMade = true;
      proxied.set(made, args[0]);
      return made;
    },
  });
  const revocable = ProxyOf.revocable;
  place(ProxyOf, "revocable", {
    revocable(target, handler) {
      const made = apply(revocable, ProxyOf, [target, handler]);
      proxiesMade = true;
      proxied.set(made.proxy, target);
      return made;
    },
  }.revocable);
  place(globalThis, "Proxy", ProxyMade);

  // A pattern's cost: each character a unit; in Unicode patterns each property escape (\p,
  // \P; the properties of strings are the dearest) 50,000; in set notation each class 10,000.
  function occurrences(s, needle, most) {
    let n = 0;
    for (let at = apply(stringIndexOf, s, [needle]); at >= 0 && n <= most; at = apply(stringIndexOf, s, [needle, at + 1])) ++n;
    return n;
  }
  function patternCost(source, flags, row) {
    let units = source.length;
    if (past(units, row)) return units;
    const sets = apply(stringIndexOf, flags, ["v"]) >= 0;
    if (sets || apply(stringIndexOf, flags, ["u"]) >= 0) {
      units += 50000 * (occurrences(source, "\\p", 1e6) + occurrences(source, "\\P", 1e6));
      if (past(units, row)) return units;
    }
    if (sets) units += 10000 * occurrences(source, "[", 1e6);
    return units;
  }
  function patternUnits(source, flags, row) { fits(patternCost(source, flags, row), row); }
  const flagGetters = list();
  let flagCount = 0;
  for (const [letter, name] of [["d", "hasIndices"], ["g", "global"], ["i", "ignoreCase"], ["m", "multiline"],
                                ["s", "dotAll"], ["u", "unicode"], ["v", "unicodeSets"], ["y", "sticky"]]) {
    const get = getter(regExpProto, name);
    if (get) flagGetters[flagCount++] = { letter, name, get };
  }
  const sourceOf = getter(regExpProto, "source");
  // A regular expression's own flags and source, from the engine's slots, never a getter.
  function flagsOf(r) {
    let flags = "";
    for (let i = 0; i < flagCount; ++i) if (apply(flagGetters[i].get, r, [])) flags += flagGetters[i].letter;
    return flags;
  }
  // The pattern and flags as the engine would take them, read once, as two strings.
  function patternArgs(pattern, flags, row) {
    let source = pattern;
    if (isObject(pattern) && isRegExp(pattern)) {
      source = apply(sourceOf, pattern, []);
      if (flags === undefined) flags = flagsOf(pattern);
    } else if (isObject(pattern) && pattern[matchKey]) {
      source = pattern.source;
      if (flags === undefined) flags = pattern.flags;
    }
    source = source === undefined ? "" : textOf(source);
    flags = flags === undefined ? "" : textOf(flags);
    patternUnits(source, flags, row);
    return listOf(source, flags);
  }
  // What a pattern of the engine's own brings to a split, found once for each source (a
  // pattern written in a loop is a new one each time) and kept for a pattern split by twice
  // (its source changes only by compile, which forgets it): its source, its groups, whether
  // its source is within the pattern cap under any flags, and the copies of it made for
  // splitting and replacing, one for each set of flags.
  const patternsKnown = privateMap();
  const sourcesKnown = new Map();
  fix(sourcesKnown, "get", Map.prototype.get);
  fix(sourcesKnown, "set", Map.prototype.set);
  fix(sourcesKnown, "clear", Map.prototype.clear);
  const sizeOfMap = getter(Map.prototype, "size");
  let patternRow;
  let lastSplit;
  // Nothing is looked up in patternsKnown until a pattern was kept there (most pages split
  // by a pattern written in the loop, a new one each time); the last source found is kept at
  // hand, as a loop splits by the same one again and again.
  let patternsKept = false;
  let lastSource;
  let lastOfSource;
  // The engine's getters called directly (a call of their own that cannot change): a call
  // through apply costs more than the split it serves.
  direct(sourceOf);
  function ofSourceOf(source) {
    if (source === lastSource) return lastOfSource;
    let ofSource = sourcesKnown.get(source);
    if (ofSource === undefined) {
      // Kept for the sources a page splits or replaces by, not for every source it can make.
      if (apply(sizeOfMap, sourcesKnown, []) >= 256) sourcesKnown.clear();
      ofSource = { source, groups: occurrences(source, "(", 1e9),
                   anyFlags: !past(patternCost(source, "v", patternRow), patternRow), copies: list() };
      sourcesKnown.set(source, ofSource);
    }
    lastSource = source;
    lastOfSource = ofSource;
    return ofSource;
  }
  function knownOf(r) {
    let known = patternsKept ? patternsKnown.get(r) : undefined;
    if (known !== undefined) return known;
    let source;
    try { source = sourceOf.call(r); } catch (e) { return undefined; }
    known = ofSourceOf(source);
    if (r === lastSplit) {
      patternsKnown.set(r, known);
      patternsKept = true;
    }
    lastSplit = r;
    return known;
  }
  function groupsOf(r) {
    const known = isObject(r) ? knownOf(r) : undefined;
    return known === undefined ? 0 : known.groups;
  }
  // The engine splits by a pattern in one quick step only when the pattern's match is the
  // engine's own and its constructor has no species other than the engine's, and the caps
  // replace both. A split by a pattern of the engine's kind is handed a copy of it (its source
  // and the flags that change what it matches), whose prototype puts back just those two over
  // the patterns' own: the same pieces by the same steps. One copy serves every pattern of
  // the same source and flags, as a pattern written in a loop is a new one each time. Only
  // for a source within the pattern cap under any flags, as the copy is made by the engine's
  // constructor.
  const RegExpMade = RegExp;
  const splitProto = freeze(create(regExpProto, {
    constructor: { value: undefined },
    [matchKey]: { value: regExpProto[matchKey] },
  }));
  function SplitCopy() {}
  SplitCopy.prototype = splitProto;
  // The copy goes the quick way, where none of the page's code runs, only while the getters
  // the engine reads of it are its own, with nothing above the patterns' prototype that could
  // answer for one; else a getter of the page's would be handed the copy, and with it the
  // engine's own match. Looking each up costs more than the split, so they are looked up
  // again only after the page may have changed them: after it defined a property on the
  // patterns' prototype or on Object.prototype (directly or through a proxy of either) or
  // set the patterns' prototype's prototype. A name deleted meanwhile finds what is above, on
  // Object.prototype, which was found without any of these names. Where the page changed
  // them, the split is the page's pattern's own.
  const flagProbe = create(regExpProto, { lookup: { value: objectProto.__lookupGetter__ } });
  const flagReads = list();
  let flagReadCount = 0;
  for (const name of ["flags", "source"]) {
    if (getter(regExpProto, name)) flagReads[flagReadCount++] = { name, get: getter(regExpProto, name) };
  }
  for (let i = 0; i < flagCount; ++i) flagReads[flagReadCount++] = flagGetters[i];
  // What the engine reads of a pattern besides: found as values, never as getters.
  const valueReads = list();
  valueReads[0] = "exec";
  valueReads[1] = replaceKey;
  valueReads[2] = matchKey;
  const regExpReplaceOf = regExpProto[replaceKey];
  let patternsChanged = true;
  function patternsAsMade() {
    if (!patternsChanged) return true;
    if (getPrototypeOf(regExpProto) !== objectProto) return false;
    for (let i = 0; i < flagReadCount; ++i) {
      if (flagProbe.lookup(flagReads[i].name) !== flagReads[i].get || ownKey(objectProto, flagReads[i].name)) return false;
    }
    for (let i = 0; i < 3; ++i) if (flagProbe.lookup(valueReads[i]) !== undefined) return false;
    patternsChanged = false;
    return true;
  }
  // Whether a pattern whose prototype is the patterns' own may have been given a getter of
  // its own (a property defined on it, or such an object given that prototype): no pattern
  // is handed to the engine as it is after that (see patternAsItIs).
  let patternsTouched = false;
  // Marked before the change is made: a proxy's trap runs the page's code on the way.
  function changing(o) {
    for (let d = 0; d < 1000 && isObject(o); ++d) {
      if (o === regExpProto || o === objectProto) {
        patternsChanged = true;
        return;
      }
      const target = proxiesMade ? proxied.get(o) : undefined;
      if (target === undefined) {
        if (getPrototypeOf(o) === regExpProto) patternsTouched = true;
        return;
      }
      o = target;
    }
  }
  function reparenting(o, proto) {
    changing(o);
    if (proto === regExpProto) patternsTouched = true;
  }
  const reflect = Reflect;
  const protoAccessor = getOwnPropertyDescriptor(objectProto, "__proto__");
  for (const [holder, name, made] of [
    [ObjectOf, "defineProperty", function (o) { return { defineProperty(a, b, c) { changing(a); return o.call(undefined, a, b, c); } }.defineProperty; }],
    [reflect, "defineProperty", function (o) { return { defineProperty(a, b, c) { changing(a); return o.call(undefined, a, b, c); } }.defineProperty; }],
    [ObjectOf, "setPrototypeOf", function (o) { return { setPrototypeOf(a, b) { reparenting(a, b); return o.call(undefined, a, b); } }.setPrototypeOf; }],
    [reflect, "setPrototypeOf", function (o) { return { setPrototypeOf(a, b) { reparenting(a, b); return o.call(undefined, a, b); } }.setPrototypeOf; }],
    [objectProto, "__defineGetter__", function (o) { return { __defineGetter__(a, b) { changing(this); return o.call(this, a, b); } }.__defineGetter__; }],
    [objectProto, "__defineSetter__", function (o) { return { __defineSetter__(a, b) { changing(this); return o.call(this, a, b); } }.__defineSetter__; }],
  ]) {
    const original = holder[name];
    if (typeof original !== "function") continue;
    const wrapped = made(direct(original));
    defineProperty(wrapped, "length", { value: original.length, configurable: true });
    place(holder, name, wrapped);
  }
  if (protoAccessor && typeof protoAccessor.set === "function") {
    const protoSet = direct(protoAccessor.set);
    defineProperty(objectProto, "__proto__", {
      get: protoAccessor.get,
      set: getOwnPropertyDescriptor({ set __proto__(v) { reparenting(this, v); protoSet.call(this, v); } }, "__proto__").set,
      enumerable: protoAccessor.enumerable, configurable: true,
    });
  }
  // The flags that change what a pattern matches, as a split or replacement uses them (a
  // split adds its own sticky flag, and neither reads the indices), read of the engine's
  // slots, each getter called by name so that the engine takes it into the caller; the copy
  // for them is made from the source's text, so that nothing of the page's pattern is read
  // on the way.
  function flagOf(name) {
    const get = getter(regExpProto, name);
    return get ? direct(get) : undefined;
  }
  const getI = flagOf("ignoreCase");
  const getM = flagOf("multiline");
  const getS = flagOf("dotAll");
  const getU = flagOf("unicode");
  const getV = flagOf("unicodeSets");
  const getG = flagOf("global");
  const getY = flagOf("sticky");
  const maskLetters = "imsuvgy";
  function matchFlags(r) {
    return (getI !== undefined && getI.call(r) ? 1 : 0) | (getM !== undefined && getM.call(r) ? 2 : 0) |
           (getS !== undefined && getS.call(r) ? 4 : 0) | (getU !== undefined && getU.call(r) ? 8 : 0) |
           (getV !== undefined && getV.call(r) ? 16 : 0);
  }
  function copyOf(r, known, kind) {
    let mask = matchFlags(r);
    if (kind !== SplitCopy) {
      mask |= (getG !== undefined && getG.call(r) ? 32 : 0) | (getY !== undefined && getY.call(r) ? 64 : 0);
      mask += 128;
    }
    let copy = known.copies[mask];
    if (copy === undefined) {
      let flags = "";
      for (let i = 0; i < 7; ++i) if (mask & (1 << i)) flags += maskLetters[i];
      const pattern = preventExtensions(construct(RegExpMade, [known.source, flags], kind));
      copy = kind === SplitCopy ? pattern : { pattern, global: (mask & 32) !== 0 };
      known.copies[mask] = copy;
    }
    return copy;
  }
  let splitting;
  // The copy for the pattern split by last, kept for the next split by the same one: its
  // source and flags change only by compile, which forgets it.
  let lastCopied;
  let lastCopy;
  function splitBy(original, self, a, b) {
    const known = splitting;
    splitting = undefined;
    if (known.anyFlags && getPrototypeOf(self) === regExpProto && patternsAsMade()) {
      let copy = lastCopy;
      if (self !== lastCopied) {
        copy = copyOf(self, known, SplitCopy);
        lastCopied = self;
        lastCopy = copy;
      }
      return b === undefined ? original.call(copy, a) : original.call(copy, a, b);
    }
    return b === undefined ? original.call(self, a) : original.call(self, a, b);
  }
  // A replacement may hand the engine the page's own pattern when nothing the engine reads of
  // it can run the page's code or answer otherwise than the engine's own parts: a pattern of
  // the engine's kind (no proxy), on the patterns' prototype as made, no getter of its own
  // (none can be defined on it unseen; a value the page put on it the engine reads as the bare
  // engine would), and its exec, replace and lastIndex the engine's own values. Then each
  // match is the engine's exec's, at most one a position, and the engine keeps its quick path.
  //
  // A value of its own the engine reads as global (a class's field on a pattern its base
  // returned, which no definer sees) would have the engine's replacement match a pattern that
  // is neither global nor sticky at its start for ever, as the bare engine does: such a
  // pattern goes by its copy, whose flags are the engine's.
  // The engine takes this one into the caller; Object.hasOwn of a name a pattern lacks is a
  // call of its own, a third of a short replacement's time.
  const hasOwnProperty = direct(objectProto.hasOwnProperty);
  function patternAsItIs(search) {
    if (patternsTouched || getG === undefined || getY === undefined || !patternsAsMade()) return false;
    let global;
    try { global = getG.call(search); } catch (e) { return false; }
    if (getPrototypeOf(search) !== regExpProto || search.exec !== regExpExec || search[replaceKey] !== regExpReplaceOf ||
        typeof search.lastIndex !== "number") {
      return false;
    }
    return global || getY.call(search) || (!hasOwnProperty.call(search, "flags") && !search.global);
  }
  // A copy for a replacement (see there), shared by the patterns of the same source and flags
  // while none of the page's code can reach it during the engine's replacement.
  function sharedReplaceCopy(search, kind) {
    if (!patternsAsMade()) return undefined;
    const known = knownOf(search);
    return known !== undefined && known.anyFlags ? copyOf(search, known, kind) : undefined;
  }

  // Array.prototype.toLocaleString and a typed array's, made here as their join is: each
  // item's text read once and counted before the engine joins them.
  function localeJoin(self, args, row, length, at) {
    for (let d = 0; d < joinDepth; ++d) if (joining[d] === self) return "";
    joining[joinDepth++] = self;
    try {
      const parts = list();
      let chars = length > 1 ? length - 1 : 0;
      for (let i = 0; i < length; ++i) {
        const item = at(self, i);
        let part = "";
        if (item !== undefined && item !== null) {
          const f = item.toLocaleString;
          if (typeof f !== "function") throw new Fault("toLocaleString is not a function");
          part = textOf(apply(f, item, args));
        }
        chars += part.length;
        fits(chars, row);
        parts[i] = part;
      }
      parts.length = length;
      return apply(arrayJoin, parts, [","]);
    } finally {
      joining[--joinDepth] = undefined;
    }
  }
  const typedAt = function (self, i) { return self[i]; };

  // What a list formatter is given, read once: its strings, each item 40 units and each
  // character one.
  function strings(iterable, row) {
    const items = list();
    let n = 0;
    let units = 0;
    for (const item of iterable) {
      if (typeof item !== "string") throw new Fault("Iterable yielded " + typeof item + " which is not a string");
      units += 40 + item.length;
      fits(units, row);
      items[n++] = item;
    }
    let i = 0;
    return { [iteratorKey]() { return { next() { return i < n ? { value: items[i++], done: false } : { value: undefined, done: true }; } }; } };
  }
  function listed(self, args, row) {
    if (args[0] !== undefined) args[0] = strings(args[0], row);
  }
  function textArg(self, args, row) {
    args[0] = textOf(args[0]);
    fits(args[0].length, row);
  }
  function keysOf(self, args, row) { fits(keyed(args[0]), row); }
  function frozenKeys(self, args, row) {
    let v = args[0];
    for (let d = 0; proxiesMade && d < 1000 && isObject(v); ++d) {
      const target = proxied.get(v);
      if (target === undefined) break;
      v = target;
    }
    // An extensible object is neither frozen nor sealed: the engine lists nothing for it.
    if (isObject(v) && !isExtensible(v)) fits(keyed(v), row);
  }
  // Quick tests: an input no longer than the row's short length, read without converting
  // anything; anything else takes the row's own sizing.
  function shortSelf(self, a, b, row) { return self.length <= row.short; }
  function shortText(self, a, b, row) { return typeof a === "string" && a.length <= row.short; }
  function shortLocale(v) { return v === undefined || (typeof v === "string" && v.length <= 256); }
  // An object with neither a length nor a first item, own or inherited, is none of the kinds
  // listed in one piece (found without calling anything, where no proxy can answer; an array's
  // length is its own).
  function fewKeys(self, a, b, row) {
    if (!proxiesMade && typeof a === "object" && a !== null && !("length" in a) && !(0 in a)) return true;
    return keyed(a) <= row.short;
  }
  function listOf(a, b) {
    const l = list();
    l[0] = a;
    l[1] = b;
    return l;
  }
  // Characters compared by a backward search at its worst: each place times the needle.
  function compared(n, m) { return m < 2 || m > n ? n : (n - m + 1) * m; }
  // A number formatted: as the engine reads it (a primitive by valueOf first), read once, and
  // how many places its exact decimal spans (a double's at most some 330 are not counted).
  const toPrimitiveKey = Symbol.toPrimitive;
  const stringLastIndexOf = stringProto.lastIndexOf;
  const bigIntText = typeof BigInt === "function" ? BigInt.prototype.toString : undefined;
  function decimal(v) {
    if (!isObject(v)) return v;
    const exotic = v[toPrimitiveKey];
    if (exotic !== undefined && exotic !== null) {
      const made = apply(exotic, v, ["number"]);
      if (isObject(made)) throw new Fault("Cannot convert object to primitive value");
      return made;
    }
    for (let i = 0; i < 2; ++i) {
      const f = i === 0 ? v.valueOf : v.toString;
      if (typeof f !== "function") continue;
      const made = apply(f, v, []);
      if (!isObject(made)) return made;
    }
    throw new Fault("Cannot convert object to primitive value");
  }
  function span(v) {
    // A BigInt's decimal digits: about 1.2 for each hexadecimal one, which the engine writes
    // in linear time.
    if (typeof v === "bigint") return apply(bigIntText, v, [16]).length * 1.21 + 1;
    if (typeof v !== "string") return 0;
    const e = apply(stringLastIndexOf, v, ["e"]);
    const E = apply(stringLastIndexOf, v, ["E"]);
    const at = e > E ? e : E;
    if (at < 0) return v.length;
    const moved = NumberOf(apply(stringSlice, v, [at + 1]));
    return moved === moved ? v.length + (moved < 0 ? -moved : moved) : v.length;
  }
  function decimals(self, args, row) {
    let units = 0;
    let chars = 0;
    const n = row.pairs ? 2 : 1;
    for (let i = 0; i < n; ++i) {
      args[i] = decimal(args[i]);
      const places = span(args[i]);
      chars += places;
      units += row.pairs ? places + places * places / row.pairs : places;
    }
    fits(units, row, chars);
  }
  function plainNumber(self, a) { return typeof a === "number"; }
  function plainNumbers(self, a, b) { return typeof a === "number" && typeof b === "number"; }
  function splitLimit(limit) { return limit === undefined ? 4294967295 : NumberOf(primitive(limit)) >>> 0; }

  // One row a built-in: its name, where it is, how it is called (text: a string method whose
  // receiver is converted first; method; getter: an accessor that answers a function, as a
  // collator's compare; constructor), how its input's size is read (and the input converted
  // for the engine), and what one unit of that size costs at the worst input measured:
  // nanoseconds and bytes. The figures: one call at about its worst input, on this machine,
  // with the engine's library as the system ships it (an optimised build), read from a bare
  // context; the page's own build changes only our code's speed, not the engine's.
  const intl = typeof Intl === "object" ? Intl : {};
  const typedProtoOf = typedProto;
  const sizes = [
    // normalize: 'a' + 12,000 U+0301 + 12,000 U+0316 took 0.4 s NFD; 20,000 + 20,000: 1.6 s
    // NFD, 2.6 s NFC (quadratic); 1M U+FDFA, NFKD (18 characters each): 0.56 s, 64 MB.
    { name: "String.prototype.normalize", at: stringProto, key: "normalize", kind: "text", ns: 560, bytes: 64, pairs: 256,
      quick(self, a, b, row) { return self.length <= row.short && (a === undefined || typeof a === "string"); },
      size(self, args, row) {
        if (args[0] !== undefined) args[0] = textOf(args[0]);
        marked([self], row);
      } },
    // localeCompare, a collator's compare, each character at the dearest kind found: 'a' + X
    // against 'A' + X (the collator cannot skip a common prefix, and the strings differ only
    // at the last level it compares), X 160,000 U+FDFA (eighteen collation elements each):
    // 3.2-4.7 s, 30 us a character (a unit), linear from 40,000 on. Searched at 20,000 (ms,
    // the dearest of localeCompare, a collator, Czech, numeric, base): U+FDFA 359, U+3300 195,
    // U+33FF 217, U+FB03 190, Hangul syllables 310, CJK 281, Lao and Thai prevowels 156 and
    // 110, soft hyphens 87, Latin 72, conjoining jamo 50, surrogate pairs 28; runs of marks
    // grow with their square: 20,000 U+0301 U+0316 alternating 2.3 s, 40,000 in opposite
    // order 0.87 s (pairs: 30 us over 80,000 is 0.37 ns a pair of marks).
    { name: "String.prototype.localeCompare", at: stringProto, key: "localeCompare", kind: "text", ns: 30000, bytes: 4,
      pairs: 80000,
      quick(self, a, b, row) { return typeof a === "string" && self.length + a.length <= row.short && shortLocale(b); },
      size(self, args, row) {
        args[0] = textOf(args[0]);
        locales(args, 1);
        marked([self, args[0]], row);
      } },
    { name: "Intl.Collator.prototype.compare", at: intl.Collator && intl.Collator.prototype, key: "compare",
      kind: "getter", ns: 30000, bytes: 4, pairs: 80000,
      quick(self, x, y, row) { return typeof x === "string" && typeof y === "string" && x.length + y.length <= row.short; },
      size(self, args, row) {
        args[0] = textOf(args[0]);
        args[1] = textOf(args[1]);
        marked([args[0], args[1]], row);
      } },
    // Case mapping: 10M 'ß' to upper case in German 0.76 s, 125 MB (each two letters); 10M
    // 'İ' to lower case 0.6 s; 10M 'ΐ' to upper case (three each) 0.54 s, 94 MB.
    { name: "String.prototype.toUpperCase", at: stringProto, key: "toUpperCase", kind: "text", ns: 60, bytes: 13,
      quick: shortSelf, size(self, args, row) { fits(self.length, row); } },
    { name: "String.prototype.toLowerCase", at: stringProto, key: "toLowerCase", kind: "text", ns: 60, bytes: 13,
      quick: shortSelf, size(self, args, row) { fits(self.length, row); } },
    { name: "String.prototype.toLocaleUpperCase", at: stringProto, key: "toLocaleUpperCase", kind: "text", ns: 80,
      bytes: 13, quick(self, a, b, row) { return self.length <= row.short && shortLocale(a); },
      size(self, args, row) { locales(args, 0); fits(self.length, row); } },
    { name: "String.prototype.toLocaleLowerCase", at: stringProto, key: "toLocaleLowerCase", kind: "text", ns: 80,
      bytes: 13, quick(self, a, b, row) { return self.length <= row.short && shortLocale(a); },
      size(self, args, row) { locales(args, 0); fits(self.length, row); } },
    // Segmenting, by the text's length: the segments object and a lookup at its end, by words,
    // 800,000 characters of Chinese 1.17 s (the dictionary engine; a character a unit);
    // Japanese 0.89 s, rare CJK 0.61 s, Burmese 0.31 s, Lao 0.30 s, Thai 0.23 s, Khmer 0.19 s;
    // Latin 10M 0.19 s, 50 MB; graphemes and sentences less.
    { name: "Intl.Segmenter.prototype.segment", at: intl.Segmenter && intl.Segmenter.prototype, key: "segment",
      kind: "method", ns: 1500, bytes: 5, quick: shortText, size: textArg },
    // A list formatted: 32 strings of 1M characters 2.8 s, 254 MB; 1M one-letter strings
    // 1.4 s, 170 MB, as parts 1.9 s, 300 MB: an item counts as 40 characters.
    { name: "Intl.ListFormat.prototype.format", at: intl.ListFormat && intl.ListFormat.prototype, key: "format",
      kind: "method", ns: 90, bytes: 10, size: listed },
    { name: "Intl.ListFormat.prototype.formatToParts", at: intl.ListFormat && intl.ListFormat.prototype,
      key: "formatToParts", kind: "method", ns: 90, bytes: 10, size: listed },
    // Own keys listed, one unit a key: a string of 2M characters, its keys 2.7 s, 220 MB; its
    // values 2.6 s, 180 MB; its entries 3.2 s, 300 MB; its names 2.5 s, 220 MB; its
    // descriptors 5.4 s, 380 MB; assigned to an object 5.5 s, 235 MB; frozen (as a String
    // object) 2.7 s, 150 MB; an array of 2M and a typed array of 2M alike.
    { name: "Object.keys", at: Object, key: "keys", kind: "method", ns: 1400, bytes: 110, quick: fewKeys, size: keysOf },
    { name: "Object.values", at: Object, key: "values", kind: "method", ns: 1300, bytes: 90, quick: fewKeys, size: keysOf },
    { name: "Object.entries", at: Object, key: "entries", kind: "method", ns: 1600, bytes: 150, quick: fewKeys, size: keysOf },
    { name: "Object.getOwnPropertyNames", at: Object, key: "getOwnPropertyNames", kind: "method", ns: 1300, bytes: 110,
      quick: fewKeys, size: keysOf },
    { name: "Object.getOwnPropertyDescriptors", at: Object, key: "getOwnPropertyDescriptors", kind: "method",
      ns: 2800, bytes: 200, quick: fewKeys, size: keysOf },
    { name: "Reflect.ownKeys", at: Reflect, key: "ownKeys", kind: "method", ns: 1300, bytes: 110, quick: fewKeys, size: keysOf },
    { name: "Object.assign", at: Object, key: "assign", kind: "method", ns: 2800, bytes: 120,
      size(self, args, row) {
        let units = 0;
        for (let i = 1; i < args.length; ++i) units += keyed(args[i]);
        fits(units, row);
      } },
    { name: "Object.defineProperties", at: Object, key: "defineProperties", kind: "method", ns: 1400, bytes: 110,
      size(self, args, row) {
        fits(keyed(args[1]), row);
        changing(args[0]);
      } },
    { name: "Object.create", at: Object, key: "create", kind: "method", ns: 1400, bytes: 110,
      size(self, args, row) { fits(keyed(args[1]), row); } },
    { name: "Object.freeze", at: Object, key: "freeze", kind: "method", ns: 1400, bytes: 80, quick: fewKeys, size: keysOf },
    { name: "Object.seal", at: Object, key: "seal", kind: "method", ns: 1400, bytes: 80, quick: fewKeys, size: keysOf },
    { name: "Object.isFrozen", at: Object, key: "isFrozen", kind: "method", ns: 1200, bytes: 80, quick: fewKeys, size: frozenKeys },
    { name: "Object.isSealed", at: Object, key: "isSealed", kind: "method", ns: 1200, bytes: 80, quick: fewKeys, size: frozenKeys },
    // Encoding: 10M CJK characters, encodeURIComponent 1.36 s, 265 MB (nine characters each);
    // encodeURI 1.48 s; escape 0.64 s, 115 MB (six each). Decoding makes text no longer than
    // its input: 1M escapes decoded in 0.12 s.
    { name: "encodeURIComponent", at: globalThis, key: "encodeURIComponent", kind: "method", ns: 150, bytes: 27,
      quick: shortText, size: textArg },
    { name: "encodeURI", at: globalThis, key: "encodeURI", kind: "method", ns: 150, bytes: 27, quick: shortText,
      size: textArg },
    { name: "escape", at: globalThis, key: "escape", kind: "method", ns: 70, bytes: 12, quick: shortText,
      size: textArg },
    // Searching backwards, the engine compares the whole needle wherever its additive hash
    // matches: a needle made to match it at every place ('a' x 65,534 + '`b' in 131,072 'a')
    // is compared at each, 0.49 s; the same in CJK characters (two bytes each) 1.8 s: places
    // times needle, 4.3e9 units. Searching forwards (indexOf, includes, split, replace and
    // replaceAll by a string) took 1-134 ms at 1M against needles of 64K and 512K, the same
    // kinds; startsWith and endsWith compare once.
    { name: "String.prototype.lastIndexOf", at: stringProto, key: "lastIndexOf", kind: "text", ns: 0.42, bytes: 0,
      quick(self, a, b, row) { return typeof a === "string" && compared(self.length, a.length) <= row.short; },
      size(self, args, row) {
        args[0] = textOf(args[0]);
        if (args.length > 1) args[1] = primitive(args[1]);
        fits(compared(self.length, args[0].length), row);
      } },
    // Numbers formatted: a string is taken as an exact decimal, written out as far as its
    // exponent reaches ('1e-1000000' a million places). A unit: a character or a place the
    // exponent moves the point. Compact notation or significant digits, 1e-1000000: format
    // 0.16-0.33 s, 2 MB; a range from it to 1, 58-66 s, 1e-100000 to 1 0.32-0.7 s (quadratic:
    // 330 ns over 5,000 is 0.066 ns a pair of places); scientific and plain notation stop
    // early. Searched: long integers, fractions, mixed, exponents up and down, digits shifted
    // by an exponent, each under twelve sets of options.
    { name: "Intl.NumberFormat.prototype.format", at: intl.NumberFormat && intl.NumberFormat.prototype, key: "format",
      kind: "getter", ns: 330, bytes: 8, quick: plainNumber, size: decimals },
    { name: "Intl.NumberFormat.prototype.formatToParts", at: intl.NumberFormat && intl.NumberFormat.prototype,
      key: "formatToParts", kind: "method", ns: 330, bytes: 8, quick: plainNumber, size: decimals },
    { name: "Intl.NumberFormat.prototype.formatRange", at: intl.NumberFormat && intl.NumberFormat.prototype,
      key: "formatRange", kind: "method", ns: 330, bytes: 8, pairs: 5000, quick: plainNumbers, size: decimals },
    { name: "Intl.NumberFormat.prototype.formatRangeToParts", at: intl.NumberFormat && intl.NumberFormat.prototype,
      key: "formatRangeToParts", kind: "method", ns: 330, bytes: 8, pairs: 5000, quick: plainNumbers, size: decimals },
    // Results a piece of the input each: 2M CJK characters split into letters 0.4 s, 112 MB;
    // matched one by one, 0.43 s, 123 MB; made an array by Array.from 0.77 s, 168 MB; 1M split
    // by a pattern with a group (two pieces each) 0.75 s, 72 MB.
    { name: "String.prototype.split", at: stringProto, key: "split", kind: "method", ns: 400, bytes: 60,
      // Whatever the separator, a string splits into at most one piece more than its length.
      quick(self, a, b, row) { return typeof self === "string" && self.length < row.short && (b === undefined || typeof b === "number"); },
      size(self, args, row) {
        if (self === null || self === undefined) throw new Fault("String.prototype.split called on null or undefined");
        const separator = args[0];
        if (separator !== undefined && separator !== null) {
          const splitter = separator[splitKey];
          if (splitter !== undefined && splitter !== null) {
            return { __proto__: null, call: splitter, self: separator, args: listOf(self, args[1]) };
          }
        }
        const subject = textOf(self);
        const limit = splitLimit(args[1]);
        const by = separator === undefined ? undefined : textOf(separator);
        const pieces = by === undefined ? 1 : by.length === 0 ? subject.length : subject.length / by.length + 1;
        fits(pieces < limit ? pieces : limit, row);
        return { __proto__: null, self: subject, args: listOf(by, limit) };
      } },
    { name: "RegExp.prototype[Symbol.split]", at: regExpProto, key: splitKey, kind: "method", ns: 400, bytes: 60,
      quick(self, a, b, row) {
        if (typeof a !== "string" || (b !== undefined && typeof b !== "number") || !isObject(self)) return false;
        const known = knownOf(self);
        if (known === undefined || (a.length + 1) * (1 + known.groups) > row.short) return false;
        splitting = known;
        return true;
      },
      // Straight after the quick test, which found what is known of the pattern.
      through: splitBy,
      size(self, args, row) {
        args[0] = textOf(args[0]);
        args[1] = splitLimit(args[1]);
        const pieces = (args[0].length + 1) * (1 + groupsOf(self));
        fits(pieces < args[1] ? pieces : args[1], row);
      } },
    { name: "RegExp.prototype[Symbol.match]", at: regExpProto, key: matchKey, kind: "method", ns: 400, bytes: 60,
      quick(self, a, b, row) { return typeof a === "string" && a.length < row.short; },
      size(self, args, row) {
        args[0] = textOf(args[0]);
        const global = untouched(self) ? apply(globalOf, self, []) : true;
        fits(global ? args[0].length + 1 : 1, row);
      } },
    { name: "Array.from", at: ArrayMade, key: "from", kind: "method", ns: 400, bytes: 90,
      quick(self, a, b, row) { return typeof a === "string" ? a.length <= row.short : !isObject(a) || !isTextObject(a); },
      size(self, args, row) {
        const source = args[0];
        if (typeof source === "string" || (isObject(source) && isTextObject(source))) fits(keyed(source), row);
      } },
    // Patterns: 200 '\p{RGI_Emoji}' with the v flag made and run 9.9 s, 936 MB; 200 classes
    // '[\p{Any}--a]' 1.85 s; 500 '[\p{L}&&\p{Any}]' 1.6 s; plain sources are refused by the
    // engine past its own size.
    { name: "RegExp", at: globalThis, key: "RegExp", kind: "constructor", ns: 1000, bytes: 100,
      // A source and flags given as strings, the commonest, are priced as they are and the
      // engine is handed its own list of the arguments, which holds nothing else (copying
      // them cost more than the pattern's making).
      quick(given, row) {
        const n = given.length;
        if (n < 1 || n > 2) return false;
        const source = given[0];
        const flags = n === 2 ? given[1] : undefined;
        if (typeof source !== "string" || (flags !== undefined && typeof flags !== "string")) return false;
        patternUnits(source, flags === undefined ? "" : flags, row);
        return true;
      },
      size(self, args, row) { return { args: patternArgs(args[0], args[1], row) }; } },
    { name: "RegExp.prototype.compile", at: regExpProto, key: "compile", kind: "method", ns: 1000, bytes: 100,
      size(self, args, row) {
        if (isObject(self)) patternsKnown.set(self, undefined);
        forgetCopies(self);
        if (self === lastSplit) lastSplit = undefined;
        if (self === lastCopied) lastCopied = undefined;
        return { __proto__: null, self, args: patternArgs(args[0], args[1], row) };
      } },
    // Formatting to the locale, item by item: 1M numbers 1.2 s, 135 MB; 64 strings of 1M.
    { name: "Array.prototype.toLocaleString", at: arrayProto, key: "toLocaleString", kind: "own", ns: 1, bytes: 2,
      call(self, args, row) {
        if (self === null || self === undefined) throw new Fault("Array.prototype.toLocaleString called on null or undefined");
        const o = isObject(self) ? self : ObjectOf(self);
        locales(args, 0);
        return localeJoin(o, [args[0], args[1]], row, count(o.length), typedAt);
      } },
    { name: "%TypedArray%.prototype.toLocaleString", at: typedProtoOf, key: "toLocaleString", kind: "own", ns: 1,
      bytes: 2,
      call(self, args, row) {
        const length = apply(typedLength, self, []);
        locales(args, 0);
        return localeJoin(self, [args[0], args[1]], row, length, typedAt);
      } },
  ];
  // JSON.stringify (capped above by what it writes) is timed by it too: 2 strings of 4M
  // characters written in 0.49 s, 32 MB.
  const jsonRow = { name: "JSON.stringify", ns: 60, bytes: 2 };
  // Built-ins whose input is only a list of locales: 1M 'en' canonicalized 0.8 s; a tag of
  // 10M characters refused in 0.07 s (localeRow). What they format is a number or a date,
  // bounded; their options' strings are checked against short lists.
  const localeTaking = [
    [Number.prototype, "toLocaleString"], [Date.prototype, "toLocaleString"], [Date.prototype, "toLocaleDateString"],
    [Date.prototype, "toLocaleTimeString"], [typeof BigInt === "function" ? BigInt.prototype : null, "toLocaleString"],
    [intl, "getCanonicalLocales"],
  ];
  for (const name of ["Collator", "NumberFormat", "DateTimeFormat", "PluralRules", "RelativeTimeFormat", "ListFormat",
                      "Segmenter", "DisplayNames", "DurationFormat"]) {
    if (typeof intl[name] !== "function") continue;
    localeTaking[localeTaking.length] = [intl[name], "supportedLocalesOf"];
    sizes[sizes.length] = { name: "Intl." + name, at: intl, key: name, kind: "constructor", ns: 0, bytes: 0,
                            size(self, args) { locales(args, 0); } };
  }
  for (const [at, key] of localeTaking) {
    if (at) sizes[sizes.length] = { name: key, at, key, kind: "method", ns: 0, bytes: 0, size(self, args) { locales(args, 0); } };
  }

  // The largest input each row takes whatever its kind (a length, in units; for rows quadratic
  // in runs of marks, in characters): a call whose input is no larger goes to the engine
  // with a length compare alone, and the engine keeps its own quick paths.
  function shortOf(row) {
    let most = row.bytes > 0 ? cap / row.bytes : Infinity;
    if (budget > 0 && row.ns > 0 && budget / row.ns < most) most = budget / row.ns;
    if (row.pairs) most = (-row.pairs + Math.sqrt(row.pairs * row.pairs + 4 * row.pairs * most)) / 2;
    return most === Infinity ? 4294967295 : trunc(most);
  }
  // Each row's wrapper is code of its own, compiled from one of these texts: the engine then
  // meets one quick test and one original at each of its calls and can take the whole into
  // the page's own code, where one wrapper for all rows would call each through a lookup.
  const wrapperParams = ["row", "quick", "original", "through", "sizedCall", "ownArgs", "text", "name"];
  function noQuick() { return false; }
  // Trailing arguments that are undefined are left out, which the engine's functions read
  // as the same: some take a slower way for one given as undefined (localeCompare about
  // twice as slow).
  const textWrapper = `"use strict"; return { [name](a, b, c) {
    const self = typeof this === "string" ? this : text(this);
    if (quick(self, a, b, row)) {
      return c === undefined ? b === undefined ? original.call(self, a) : original.call(self, a, b) : original.call(self, a, b, c);
    }
    return sizedCall(row, original, self, ownArgs(arguments));
  } }[name];`;
  const methodWrapper = `"use strict"; return { [name](a, b, c) {
    if (quick(this, a, b, row)) {
      return c === undefined ? b === undefined ? original.call(this, a) : original.call(this, a, b) : original.call(this, a, b, c);
    }
    return sizedCall(row, original, this, ownArgs(arguments));
  } }[name];`;
  const throughWrapper = `"use strict"; return { [name](a, b, c) {
    if (quick(this, a, b, row)) return through(original, this, a, b);
    return sizedCall(row, original, this, ownArgs(arguments));
  } }[name];`;
  // A getter that answers the engine's function (a formatter's format): the function it
  // answers is made once for each of the engine's, and the last kept at hand, as a page
  // formatting in a loop reads it again for every call.
  const getterParams = ["row", "quick", "original", "sizedCall", "ownArgs", "name", "made", "direct", "defineProperty",
                        "describe"];
  const getterWrapper = `"use strict"; let lastBound, lastSized; return describe({ get [name]() {
    const bound = original.call(this);
    if (bound === lastBound) return lastSized;
    let sized = made.get(bound);
    if (sized === undefined) {
      direct(bound);
      sized = function (x, y) {
        if (quick(undefined, x, y, row)) return y === undefined ? bound.call(undefined, x) : bound.call(undefined, x, y);
        return sizedCall(row, bound, undefined, ownArgs(arguments));
      };
      defineProperty(sized, "length", { __proto__: null, value: bound.length, configurable: true });
      made.set(bound, sized);
    }
    lastBound = bound;
    lastSized = sized;
    return sized;
  } }, name).get;`;
  // The compiler's arguments for each kind, put together once: joined anew for every row,
  // they made the capped concat's helpers hot enough to be optimized on every new global.
  const getterSource = getterParams.concat(getterWrapper);
  const textSource = wrapperParams.concat(textWrapper);
  const methodSource = wrapperParams.concat(methodWrapper);
  const throughSource = wrapperParams.concat(throughWrapper);
  // What a row's size answers is read back here: it has no prototype, as no name a page put
  // on Object.prototype is to call instead of the original.
  function sizedCall(row, original, self, args) {
    const changed = row.size(self, args, row);
    if (changed === undefined) return apply(original, self, args);
    return apply(changed.call || original, changed.self, changed.args);
  }
  // The rows are put in place here rather than through place and direct: called once a row,
  // those became hot enough for the engine to optimize them on every new global, work that
  // ran on into the page's load and bought nothing, as they are not called again.
  for (const row of sizes) {
    const holder = row.at;
    if (!holder) continue;
    const d = getOwnPropertyDescriptor(holder, row.key);
    if (!d) continue;
    row.short = shortOf(row);
    const quick = row.quick;
    const name = typeof row.key === "string" ? row.key : row.key === splitKey ? "[Symbol.split]" : "[Symbol.match]";
    if (row.kind === "getter") {
      if (typeof d.get !== "function") continue;
      const get = apply(FunctionOf, undefined, getterSource)(
          row, quick || noQuick, direct(d.get), sizedCall, ownArgs, name, privateMap(), direct, defineProperty,
          getOwnPropertyDescriptor);
      defineProperty(holder, row.key, { get, enumerable: d.enumerable, configurable: true });
      continue;
    }
    const original = d.value;
    if (typeof original !== "function") continue;
    if (row.kind === "constructor") {
      const traps = {
        __proto__: null,
        apply(target, self, given) {
          if (quick !== undefined && quick(given, row)) return apply(target, self, given);
          const args = ownArgs(given);
          if (row.key === "RegExp" && args[1] === undefined && isObject(args[0]) &&
              (isRegExp(args[0]) || args[0][matchKey]) && args[0].constructor === made) {
            return args[0];  // RegExp(r) is r itself, as the engine answers
          }
          const changed = row.size(undefined, args, row);
          return apply(target, self, changed ? changed.args : args);
        },
        construct(target, given, newTarget) {
          if (quick !== undefined && quick(given, row)) return construct(target, given, newTarget === made ? target : newTarget);
          const args = ownArgs(given);
          const changed = row.size(undefined, args, row);
          return construct(target, changed ? changed.args : args, newTarget === made ? target : newTarget);
        },
      };
      if (row.key === "RegExp") {
        // The patterns' legacy statics (RegExp.$1, lastMatch, input...) answer only the engine's
        // own constructor as their receiver: read or set through this one, they get that. Only
        // theirs: the species getter answers its receiver, which must stay this one.
        traps.get = (target, key, receiver) =>
          reflectGet(target, key, receiver === made && legacyStatics[key] === true ? target : receiver);
        traps.set = (target, key, value, receiver) =>
          reflectSet(target, key, value, receiver === made && legacyStatics[key] === true ? target : receiver);
      }
      const made = new ProxyOf(original, traps);
      if (row.key === "RegExp") patternRow = row;
      if (original.prototype) fix(original.prototype, "constructor", made);
      defineProperty(holder, row.key, { value: made, writable: true, enumerable: false, configurable: true });
      continue;
    }
    let sized;
    defineProperty(original, "call", callFixed);
    if (row.kind === "own") {
      sized = { [name]() { return row.call(this, ownArgs(arguments), row); } }[name];
    } else if (quick === undefined && row.kind === "method" && row.through === undefined) {
      // Without a quick test each call is sized by the one sizedCall: code of its own would
      // gain nothing, and cost a compile on every new global object.
      sized = { [name](a, b, c) { return sizedCall(row, original, this, ownArgs(arguments)); } }[name];
    } else {
      const kind = row.kind === "text" ? textSource : row.through === undefined ? methodSource : throughSource;
      sized = apply(FunctionOf, undefined, kind)(row, quick || noQuick, original, row.through, sizedCall, ownArgs, text,
                                                 name);
    }
    defineProperty(sized, "length", { value: original.length, configurable: true });
    defineProperty(holder, row.key, { value: sized, writable: true, enumerable: false, configurable: true });
  }
)JS";
}

}  // namespace platform
