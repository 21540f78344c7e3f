#pragma once
// List files ("<name>.plist": the documents copy wins over the resource bundle's copy),
// application data files in the documents folder, and two user-defaults helpers.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

std::optional<std::string> GetDocumentPath(std::string_view fileName, bool create);
std::optional<std::string> GetPathWithListName(std::string_view listName, bool create);

std::optional<platform::Dictionary> GetDictByListName(std::string_view listName);
bool SetDictByListName(const platform::Dictionary* dict, std::string_view listName);
std::optional<platform::Array> GetArrayByListName(std::string_view listName);
bool SetArrayByListName(const platform::Array* array, std::string_view listName);

bool writeApplicationDictData(const platform::Dictionary* dict, std::string_view fileName);
std::optional<platform::Dictionary> readApplicationDictData(std::string_view fileName);
bool writeApplicationAryData(const platform::Array* array, std::string_view fileName);
std::optional<platform::Array> readApplicationAryData(std::string_view fileName);

void qmxSetUserData(std::string_view key, const platform::Value& value);
std::optional<std::string> qmxGetUserData(std::string_view key);
