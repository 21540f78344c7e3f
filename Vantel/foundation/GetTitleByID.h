#pragma once
// Display texts of function numbers ("Fuction:%ld", the key format as the tables spell it)
// and of action numbers ("Action:%ld") from the strings table "qmxLocalizable": first in
// the resource bundle "<g_nsBundlename>.bundle", then in the fallback bundle "qmx.bundle"
// of the main bundle. A value equal to its key counts as missing.
//
// Results: the text; nothing when neither table holds the key (callers show their own
// text then); the key text itself when the resource bundle and the fallback bundle are
// both missing, or when the first lookup failed and the fallback bundle is missing.
//
// The tables are parsed once per state of the strings tables (qmxAppStringsGeneration:
// any reload of the tables reads them again), not per lookup; a bundle or table that was
// missing is looked for again at each lookup.

#include <cstdint>
#include <optional>
#include <string>

std::optional<std::string> GetTitleByID(intptr_t n);
std::optional<std::string> GetActionByID(intptr_t n);
