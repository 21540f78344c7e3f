#include "Kestrum/qmxServer/qmxHTTPReply.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Kestrum/base/qmxAppStrings.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "Kestrum/qmxServer/qmxHTTPConnection.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"
#include "platform/net/HttpReplyWriter.h"

namespace {

using platform::Value;

// A 404 page from the bundle larger than this is not a page of ours.
constexpr size_t kMaxNotFoundPageBytes = 256 * 1024;

// Used whole when the bundle has no page of its own.
constexpr std::string_view kBuiltInNotFoundPage =
    "            <!DOCTYPE html>"
    "            <html>"
    "            <head>"
    "            <title>##qmxtitle##</title>"
    "            <meta http-equiv='Content-Type' content='text/html; charset=utf-8' />"
    "            <style>"
    "            .wrap{width:100%; text-align:center;margin-top:30px;}#btn{height:40px; line-height:40px;color:#fff;border-radius:3px;-webkit-border-radius:3px;-moz-border-radius:3px;width:60%;margin:0px auto;background:#d64113;font-size:20px;}"
    "            </style>"
    "            <script type='text/javascript'>"
    "            window.onload = function (){"
    "                var oBtn = document.getElementById('btn');"
    "                oBtn.onclick = function (){"
    "                    window.location.reload(true);"
    "                };"
    "            };"
    "            </script>"
    "            </head>"
    "            <body style='background-color:#ededed;'>"
    "            <div class='wrap'>"
    "            <h2>Opps！</h2>"
    "            <p>没有找到您要的页面!</p>"
    "            <p id='btn'>重新加载</p>"
    "            </div>"
    "            </body>"
    "            </html>"
    "            ";

bool toJson(const Value& value, nlohmann::ordered_json& out) {
  switch (value.type()) {
    case Value::Type::Null:
      out = nullptr;
      return true;
    case Value::Type::Bool:
      out = *value.asBool();
      return true;
    case Value::Type::Integer:
      out = *value.asInteger();
      return true;
    case Value::Type::Real:
      if (!std::isfinite(*value.asReal())) return false;
      out = *value.asReal();
      return true;
    case Value::Type::String:
      out = *value.asString();
      return true;
    case Value::Type::Array: {
      out = nlohmann::ordered_json::array();
      for (const Value& item : *value.asArray()) {
        nlohmann::ordered_json element;
        if (!toJson(item, element)) return false;
        out.push_back(std::move(element));
      }
      return true;
    }
    case Value::Type::Dictionary: {
      out = nlohmann::ordered_json::object();
      for (const auto& [key, item] : *value.asDictionary()) {
        nlohmann::ordered_json element;
        if (!toJson(item, element)) return false;
        out[key] = std::move(element);
      }
      return true;
    }
    case Value::Type::Data:
    case Value::Type::Date:
      return false;
  }
  return false;
}

// One tag of an If-None-Match list with a "W/" prefix and quotes taken off.
std::string_view bareTag(std::string_view tag) {
  while (!tag.empty() && tag.front() == ' ') tag.remove_prefix(1);
  while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  if (tag.size() >= 2 && (tag[0] == 'W' || tag[0] == 'w') && tag[1] == '/') tag.remove_prefix(2);
  if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
  return tag;
}

// The fields of a 200 reply after the two common ones.
void addFields(qmxHTTPReply::Fields& fields, std::optional<platform::Date> date, int flags,
               std::string_view contentType) {
  if (flags & (qmxHTTPConnection::kReplyCacheHeaders | qmxHTTPConnection::kReplyGzip)) {
    if (flags & qmxHTTPConnection::kReplyGzip) fields.emplace_back("Content-Encoding", "gzip");
    fields.emplace_back("Content-Type", std::string(contentType));
    if (date) {
      const int maxAge = (flags & qmxHTTPConnection::kReplySkinFile) ? 0 : g_Http_MAX_AGE.load();
      fields.emplace_back("Cache-Control", "max-age=" + std::to_string(maxAge));
      fields.emplace_back("ETag", qmxHTTPReply::eTagOf(*date));
    }
  } else {
    fields.emplace_back("Content-Type", std::string(contentType));
    fields.emplace_back("Cache-Control", "no-cache");
  }
  if (!(flags & qmxHTTPConnection::kReplyDynamic)) {
    fields.emplace_back("X-Frame-Options", "SAMEORIGIN");
    fields.emplace_back("Content-Security-Policy", "frame-ancestors 'self'");
  }
}

}  // namespace

platform::Data qmxHTTPReply::build(int status, std::string_view method, std::optional<platform::Date> date,
                                   std::optional<platform::Data> body, int flags, std::string_view contentType,
                                   const Fields& extraFields) {
  if (status == 200 && !body) {
    body = notFoundPage();
    status = 404;
  }
  const std::span<const uint8_t> bytes = body ? std::span<const uint8_t>(body->data(), body->size())
                                              : std::span<const uint8_t>();
  return buildFromBytes(status, method, date, bytes, flags, contentType, extraFields);
}

platform::Data qmxHTTPReply::buildFromBytes(int status, std::string_view method,
                                            std::optional<platform::Date> date, std::span<const uint8_t> body,
                                            int flags, std::string_view contentType, const Fields& extraFields) {
  platform::HttpReply reply;
  reply.status = status;
  reply.version = 10;
  reply.fields.reserve(9 + extraFields.size());
  reply.fields.emplace_back("Content-Length", std::to_string(body.size()));
  reply.fields.emplace_back("Connection", "Keep-Alive");
  if (status == 200) addFields(reply.fields, date, flags, contentType);
  reply.fields.insert(reply.fields.end(), extraFields.begin(), extraFields.end());
  return platform::HttpReplyWriter::write(reply, body, method == "HEAD");
}

platform::Data qmxHTTPReply::buildBare(int status, int version, const Fields& extraFields) {
  platform::HttpReply reply;
  reply.status = status;
  reply.version = version;
  reply.fields = {{"Content-Length", "0"}, {"Connection", "Keep-Alive"}};
  reply.fields.insert(reply.fields.end(), extraFields.begin(), extraFields.end());
  return platform::HttpReplyWriter::write(reply);
}

platform::Dictionary qmxHTTPReply::errorObject(int errorNo, std::optional<std::string_view> message) {
  platform::Dictionary object;
  object.set("ERRORNO", Value(std::to_string(errorNo)));
  if (message) object.set("ERRORMESSAGE", Value(std::string(*message)));
  return object;
}

std::optional<std::string> qmxHTTPReply::jsonText(const Value& object) {
  if (!object.isDictionary() && !object.isArray()) return std::nullopt;
  nlohmann::ordered_json json;
  if (!toJson(object, json)) return std::nullopt;
  try {
    // Texts from server answers may hold bytes that are not UTF-8; they are replaced
    // rather than costing the page its whole answer.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

platform::Data qmxHTTPReply::notFoundPage() {
  std::string page;
  if (auto path = GetQmxBundlePath("qmx404", "html", "plist")) {
    page = platform::FileUtil::readTextFile(*path, kMaxNotFoundPageBytes).value_or("");
  }
  if (page.empty()) page = kBuiltInNotFoundPage;
  page = platform::replaceAll(page, "##qmxtitle##", qmxAppStringValue("qmxappsys", "qmxapp_title", ""));
  return platform::Data(page.begin(), page.end());
}

std::string qmxHTTPReply::eTagOf(platform::Date date) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", date.secondsSince1970);
  return text;
}

bool qmxHTTPReply::eTagMatches(std::string_view ifNoneMatch, platform::Date date) {
  const std::string written = eTagOf(date);
  for (const std::string& listed : platform::split(ifNoneMatch, ",")) {
    const std::string tag(bareTag(listed));
    if (tag.empty()) continue;
    char* end = nullptr;
    const double seconds = std::strtod(tag.c_str(), &end);
    if (end != tag.c_str() + tag.size() || !std::isfinite(seconds)) continue;
    if (eTagOf(platform::Date{seconds}) == written) return true;
  }
  return false;
}
