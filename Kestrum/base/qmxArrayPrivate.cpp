/*
 * Merges one string list into another, searching the receiver again as it grows, so {a} given {b,
 * b, a} ends as {a, b}.
 */
#include "Kestrum/base/qmxArrayPrivate.h"

#include "Kestrum/base/qmxSystemFunc.h"

void appendstrArray(platform::Array& receiver, const platform::Array& strings) {
  for (const platform::Value& element : strings) {
    const std::string* text = element.asString();
    // The null test comes first because a non-string element has no text to read.
    if (text && !text->empty() && FindStringByArray(receiver, *text) < 0) receiver.push_back(element);
  }
}

void appendstrArray(std::vector<std::string>& receiver, const std::vector<std::string>& strings) {
  for (const std::string& text : strings) {
    if (!text.empty() && FindStringByArray(receiver, text) < 0) receiver.push_back(text);
  }
}
