/*
 * Builds a BrokerConfig from a JSON script, strictly: unknown keys, wrong types and numbers out of
 * range are errors. load reads the file under a size limit and passes the text to parse, which
 * walks the root object with one Reader. The Reader's methods overwrite a setting only when its
 * key is present, so defaults survive, and they report through one shared error string instead of
 * return codes. Reading therefore carries on after most errors, and parse checks at the end
 * whether the result may be handed out.
 */
#include "tools/broker-sim/ScriptFile.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace brokersim {
namespace {

using Json = nlohmann::ordered_json;

// Reads one JSON object, remembering the first error.
class Reader {
 public:
  // Keeps a reference, so the string must outlive the Reader; it must also be empty at the start,
  // since ok() takes any text in it for a failure.
  explicit Reader(std::string& error) : error_(error) {}

  bool ok() const { return error_.empty(); }
  void fail(const std::string& why) {
    // Later errors are often consequences of the first, so they are dropped.
    if (error_.empty()) error_ = why;
  }

  // The object's keys must all be among `known`.
  bool object(const Json& j, const std::string& where, std::initializer_list<std::string_view> known) {
    if (!j.is_object()) {
      fail(where + ": not an object");
      return false;
    }
    for (const auto& item : j.items()) {
      bool found = false;
      for (std::string_view k : known) found = found || item.key() == k;
      if (!found) fail(where + ": unknown key \"" + item.key() + "\"");
    }
    // Also false when an earlier part of the script failed, in which case the caller leaves its
    // own object at the defaults.
    return ok();
  }

  // An absent key leaves `out` as it was. The range must lie within T, because the cast at the end
  // checks nothing itself.
  template <typename T>
  void integer(const Json& j, const char* key, T& out, int64_t min, int64_t max) {
    if (!j.contains(key)) return;
    const Json& v = j.at(key);
    // A number written with a fraction, even 1.0, is stored as floating point and refused here.
    if (!v.is_number_integer() || v.get<int64_t>() < min || v.get<int64_t>() > max) {
      fail(std::string(key) + ": not a whole number in " + std::to_string(min) + ".." + std::to_string(max));
      return;
    }
    out = static_cast<T>(v.get<int64_t>());
  }

  void boolean(const Json& j, const char* key, bool& out) {
    if (!j.contains(key)) return;
    if (!j.at(key).is_boolean()) return fail(std::string(key) + ": not true or false");
    out = j.at(key).get<bool>();
  }

  void text(const Json& j, const char* key, std::string& out) {
    if (!j.contains(key)) return;
    if (!j.at(key).is_string()) return fail(std::string(key) + ": not a text");
    out = j.at(key).get<std::string>();
  }

  // The value named by the text; nothing (and an error) for any other text.
  template <typename E>
  std::optional<E> choice(const Json& j, const char* key, std::initializer_list<std::pair<std::string_view, E>> names) {
    // Stays empty when the key is absent, which would end in the error below, so callers test for
    // the key first. If the value is not a text, the error from text() stands and the one below is
    // ignored.
    std::string value;
    text(j, key, value);
    std::string known;
    for (const auto& [name, e] : names) {
      if (name == value) return e;
      known += (known.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    fail(std::string(key) + ": one of " + known);
    return std::nullopt;
  }

  void bytes(const Json& j, const char* key, std::vector<uint8_t>& out) {
    std::string value;
    text(j, key, value);
    if (j.contains(key)) out.assign(value.begin(), value.end());
  }

  // `max` and the script's number count in units of `factor` milliseconds: with factor 1000, 30
  // becomes 30000 ms. The present value makes the same round trip when the key is absent, so a
  // default must be a whole multiple of the factor; 1500 ms would come back as 1000.
  void millis(const Json& j, const char* key, std::chrono::milliseconds& out, int64_t factor, int64_t max) {
    int64_t value = out.count() / factor;
    integer(j, key, value, 0, max);
    out = std::chrono::milliseconds(value * factor);
  }

  // Lets a script write 7 or "7" for the same field value. Fractions, true, false and null are
  // errors, and the empty text returned then is discarded with the whole configuration.
  std::string valueText(const Json& v, const std::string& where) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    fail(where + ": a field value must be a text or a whole number");
    return {};
  }

  // Two forms are accepted. The object is shorter to write and, as Json is the ordered variant,
  // keeps the script's order; the list of pairs can also repeat a name, which an object cannot.
  Fields fields(const Json& j, const std::string& where) {
    Fields out;
    if (!j.contains("fields")) return out;
    const Json& f = j.at("fields");
    if (f.is_object()) {
      for (const auto& item : f.items()) out.push_back({item.key(), valueText(item.value(), where)});
    } else if (f.is_array()) {
      for (const Json& pair : f) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) {
          fail(where + ": fields must be [name, value] pairs");
          return out;
        }
        out.push_back({pair[0].get<std::string>(), valueText(pair[1], where)});
      }
    } else {
      fail(where + ": fields must be an object or a list of pairs");
    }
    return out;
  }

  UnsolicitedFrame unsolicited(const Json& j, const std::string& where) {
    UnsolicitedFrame out;
    if (!object(j, where, {"action", "requestKey", "fields", "compress"})) return out;
    integer(j, "action", out.action, 0, 0xFFFF);
    text(j, "requestKey", out.requestKey);
    out.fields = fields(j, where);
    boolean(j, "compress", out.compress);
    return out;
  }

  ScriptedAnswer answer(const Json& j, const std::string& where) {
    ScriptedAnswer out;
    if (!object(j, where,
                {"fields", "errorNo", "errorMessage", "action", "compress", "delayMs", "wrongRequestKey", "silent",
                 "unsolicited"}))
      return out;
    out.fields = fields(j, where);
    // Read through a local so that the optional is filled only when the key is present: an
    // explicit 0 stays distinct from no errorNo at all. The action below works the same way.
    if (j.contains("errorNo")) {
      int64_t errorNo = 0;
      integer(j, "errorNo", errorNo, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
      out.errorNo = errorNo;
    }
    text(j, "errorMessage", out.errorMessage);
    if (j.contains("action")) {
      uint16_t action = 0;
      integer(j, "action", action, 0, 0xFFFF);
      out.action = action;
    }
    boolean(j, "compress", out.compress);
    millis(j, "delayMs", out.delay, 1, kMaxDelay.count());
    boolean(j, "wrongRequestKey", out.wrongRequestKey);
    boolean(j, "silent", out.silent);
    if (j.contains("unsolicited")) {
      if (!j.at("unsolicited").is_array()) {
        fail(where + ": unsolicited must be a list");
      } else {
        // Each frame passes through the same strict key check; its errors carry the path, as in
        // "answers.100.unsolicited".
        for (const Json& frame : j.at("unsolicited"))
          out.unsolicited.push_back(unsolicited(frame, where + ".unsolicited"));
      }
    }
    return out;
  }

  // The keys are matched with exact case, so "server" is an unknown key and not another spelling
  // of "Server".
  BalancerAnswer balancer(const Json& j) {
    BalancerAnswer out;
    if (!object(j, "balancer",
                {"Server", "ServerHQ", "ServerJY", "ServerZX", "ServerKH", "ServerMr", "BeginDate", "UpdateSign",
                 "UpdateAddr", "ErrorMessage", "errorNo", "refuse"}))
      return out;
    text(j, "Server", out.server);
    text(j, "ServerHQ", out.serverHQ);
    text(j, "ServerJY", out.serverJY);
    text(j, "ServerZX", out.serverZX);
    text(j, "ServerKH", out.serverKH);
    text(j, "ServerMr", out.serverMr);
    text(j, "BeginDate", out.beginDate);
    text(j, "UpdateSign", out.updateSign);
    text(j, "UpdateAddr", out.updateAddr);
    text(j, "ErrorMessage", out.errorMessage);
    integer(j, "errorNo", out.errorNo, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    boolean(j, "refuse", out.refuse);
    return out;
  }

  Faults faults(const Json& j) {
    Faults out;
    if (!object(j, "faults",
                {"oneBytePerWrite", "splitAt", "garbageBefore", "corruptCheckByte", "closeMidFrame", "neverAnswer",
                 "announcePlainBytes", "writeGapMs", "times"}))
      return out;
    boolean(j, "oneBytePerWrite", out.oneBytePerWrite);
    if (j.contains("splitAt")) {
      const Json& at = j.at("splitAt");
      // fail returns nothing, so the comma records the error first and then yields `out` as the
      // return value.
      if (!at.is_array()) return fail("faults.splitAt: not a list"), out;
      for (const Json& offset : at) {
        // The parser stores whole numbers from 0 up as unsigned, so this one test refuses negative
        // numbers, fractions and texts alike.
        if (!offset.is_number_unsigned()) return fail("faults.splitAt: offsets are whole numbers"), out;
        out.splitAt.push_back(offset.get<size_t>());
      }
    }
    bytes(j, "garbageBefore", out.garbageBefore);
    // 0 names the first check byte and is a real fault, so only an absent key may leave the
    // optional empty. closeMidFrame and announcePlainBytes treat 0 likewise.
    if (j.contains("corruptCheckByte")) {
      unsigned index = 0;
      integer(j, "corruptCheckByte", index, 0, 5);
      out.corruptCheckByte = index;
    }
    if (j.contains("closeMidFrame")) {
      size_t after = 0;
      integer(j, "closeMidFrame", after, 0, std::numeric_limits<int32_t>::max());
      out.closeMidFrame = after;
    }
    boolean(j, "neverAnswer", out.neverAnswer);
    if (j.contains("announcePlainBytes")) {
      uint32_t length = 0;
      integer(j, "announcePlainBytes", length, 0, std::numeric_limits<uint32_t>::max());
      out.announcePlainBytes = length;
    }
    millis(j, "writeGapMs", out.writeGap, 1, kMaxWriteGap.count());
    integer(j, "times", out.times, 0, std::numeric_limits<int32_t>::max());
    return out;
  }

 private:
  std::string& error_;
};

}  // namespace

std::optional<BrokerConfig> ScriptFile::parse(std::string_view json, std::string& error) {
  error.clear();
  // The last argument turns exceptions off: bad input gives a discarded value, tested next.
  const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
  if (root.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  Reader r(error);
  BrokerConfig config;
  if (!r.object(root, "script",
                {"kind", "port", "protocol", "cipher", "answerHeartbeats", "passThrough", "passThroughRotate",
                 "lifetimeSeconds", "idleSeconds", "refusal", "defaultAnswer", "answers", "faults", "balancer"}))
    return std::nullopt;
  r.integer(root, "kind", config.kind, 0, 0x7FFFFFFF);
  r.integer(root, "port", config.port, 0, 0xFFFF);
  r.integer(root, "protocol", config.protocol, 0, 0xFFFF);
  // The range check above only makes the number fit its type; this one narrows it to the two known
  // protocols. An absent key passes or fails by the default.
  if (config.protocol != 2013 && config.protocol != 2011) r.fail("protocol: 2013 or 2011");
  if (root.contains("cipher"))
    config.cipher =
        r.choice<CipherMode>(root, "cipher", {{"framed", CipherMode::Framed}, {"plain", CipherMode::Plain}});
  r.boolean(root, "answerHeartbeats", config.answerHeartbeats);
  r.bytes(root, "passThrough", config.passThrough.block);
  r.boolean(root, "passThroughRotate", config.passThrough.rotate);
  // 86400, in seconds to match the two keys below, whose factor is 1000.
  const int64_t longest = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::hours(24)).count();
  r.millis(root, "lifetimeSeconds", config.lifetime, 1000, longest);
  r.millis(root, "idleSeconds", config.idleLimit, 1000, longest);
  if (root.contains("refusal")) {
    config.refusal =
        r.choice<Refusal>(
             root, "refusal",
             {{"none", Refusal::None}, {"notListening", Refusal::NotListening}, {"closeAtOnce", Refusal::CloseAtOnce}})
            .value_or(config.refusal);
  }
  // Three cases: no key keeps the default of BrokerConfig, null removes the default answer, and an
  // object replaces it.
  if (root.contains("defaultAnswer")) {
    const Json& d = root.at("defaultAnswer");
    config.defaultAnswer = d.is_null() ? std::nullopt : std::optional(r.answer(d, "defaultAnswer"));
  }
  if (root.contains("answers")) {
    const Json& answers = root.at("answers");
    if (!answers.is_object()) r.fail("answers: not an object");
    for (const auto& item : answers.items()) {
      // Must come before the key is used: it stops the loop when `answers` is not an object, and
      // items() of a list would otherwise supply its indexes "0", "1" as action numbers. It also
      // ends the loop after a faulty answer.
      if (!r.ok()) break;
      unsigned action = 0;
      const std::string& key = item.key();
      auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), action);
      // from_chars stops at the first character that is not a digit, so the end is compared too:
      // "12x" parses as 12 but is refused. "-1" and " 12" do not parse, and "70000" is above
      // 0xFFFF.
      if (key.empty() || ec != std::errc() || end != key.data() + key.size() || action > 0xFFFF) {
        r.fail("answers: \"" + key + "\" is not an action number");
        break;
      }
      // Leading zeros are accepted, so "7" and "07" name the same action and the later one
      // replaces the earlier.
      config.answers[static_cast<uint16_t>(action)] = r.answer(item.value(), "answers." + key);
    }
  }
  if (root.contains("faults")) config.faults = r.faults(root.at("faults"));
  if (root.contains("balancer")) config.balancer = r.balancer(root.at("balancer"));
  // Most readers above report only through the error string, so this test has to stay behind the
  // last of them; without it a half-filled configuration would be returned.
  if (!r.ok()) return std::nullopt;
  return config;
}

std::optional<BrokerConfig> ScriptFile::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  std::string text;
  // One byte more than allowed is requested, so an oversized file shows itself without asking for
  // its size: exactly kMaxBytes passes, one more fails.
  text.resize(kMaxBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file sets the stream's fail state, which is expected here; gcount tells how much
  // really arrived. An empty file goes on to parse and fails as invalid JSON.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxBytes) {
    error = path + " is too large";
    return std::nullopt;
  }
  return parse(text, error);
}

}  // namespace brokersim
