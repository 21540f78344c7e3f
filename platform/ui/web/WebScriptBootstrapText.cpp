// The script side's guard on text handed to the engine to compile from script: eval, the
// Function constructor and its async and generator kin (reached through the prototypes'
// constructor), and what goes through them (timers given text, event handler attributes).
// Runs inside the caps' scope that the opening part (WebScriptBootstrap.cpp) begins.

#include "platform/ui/web/WebScriptBootstrapParts.h"

namespace platform {

// Returns script text that replaces eval, Function, the async and generator constructors and,
// where present, ShadowRealm's evaluate with wrappers that measure source before the originals
// compile it. Constructor arguments become strings in order, with a running total that stops
// converting once it passes the limit; Function("a", "b", "return a") is priced with parameters
// "a,b" and body "return a", and those same strings go on to the original. The cheap length test
// precedes the host's pricing call. Non-string eval arguments skip pricing, since eval returns
// them uncompiled. The text relies on helpers such as q, textOf and fix already being in scope.
const char* webScriptBootstrapText() {
  return R"JS(
  // The engine's parser and compiler run in one piece, which neither the time limit nor the
  // memory budget stops: a text is sized by its worst cost before the engine is handed it
  // (the host prices it, as it prices the page's own scripts), and past what one entry may
  // take the call throws a RangeError the page can catch. What was priced is what the engine
  // gets: arguments are converted here, once. eval is the engine's indirect eval: a text it
  // runs sees the global scope only, not the caller's.
  (function () {
    const textFits = q.scriptTextFits;
    const textMost = NumberOf(q.scriptTextMostBytes());
    function compiles(code, what) {
      if (code.length > textMost || !textFits(code)) throw new Refusal(what + ": the script is too large to compile");
    }
    const evalOf = globalThis.eval;
    defineProperty(globalThis, "eval", {
      value: { eval(code) {
        if (typeof code === "string") compiles(code, "eval");
        return evalOf(code);
      } }.eval,
      writable: true, enumerable: false, configurable: true,
    });
    // The engine compiles "(function anonymous(" + parameters + "\n) {\n" + body + "\n})".
    function functionArgs(args, what) {
      const texts = list();
      const n = args.length;
      let params = "";
      let chars = 0;
      for (let i = 0; i < n; ++i) {
        const t = textOf(args[i]);
        chars += t.length + 1;
        if (chars > textMost) throw new Refusal(what + ": the script is too large to compile");
        texts[i] = t;
        if (i < n - 1) params += (i > 0 ? "," : "") + t;
      }
      texts.length = n;
      compiles("(function anonymous(" + params + "\n) {\n" + (n > 0 ? texts[n - 1] : "") + "\n})", what);
      return texts;
    }
    capConstructor(globalThis, "Function", function (args) { return functionArgs(args, "Function"); });
    const kin = [[async function () {}, "AsyncFunction"], [function* () {}, "GeneratorFunction"],
                 [async function* () {}, "AsyncGeneratorFunction"]];
    for (let i = 0; i < kin.length; ++i) {
      const proto = getPrototypeOf(kin[i][0]);
      const what = kin[i][1];
      const original = proto.constructor;
      if (typeof original !== "function") continue;
      const capped = new ProxyOf(original, {
        __proto__: null,
        apply(target, self, args) { return apply(target, self, functionArgs(args, what)); },
        construct(target, args, newTarget) {
          return construct(target, functionArgs(args, what), newTarget === capped ? target : newTarget);
        },
      });
      fix(proto, "constructor", capped);
    }
    if (typeof ShadowRealm === "function" && typeof ShadowRealm.prototype.evaluate === "function") {
      const realmEvaluate = ShadowRealm.prototype.evaluate;
      fix(ShadowRealm.prototype, "evaluate", {
        evaluate(code) {
          if (typeof code === "string") compiles(code, "ShadowRealm.prototype.evaluate");
          return apply(realmEvaluate, this, [code]);
        },
      }.evaluate);
    }
  })();
)JS";
}

}  // namespace platform
