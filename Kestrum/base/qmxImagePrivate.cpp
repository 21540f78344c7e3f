#include "Kestrum/base/qmxImagePrivate.h"

#include <vector>

#include "Kestrum/base/qmxListFile.h"
#include "Kestrum/base/qmxMoblieBasedef.h"
#include "platform/core/Bundle.h"
#include "platform/core/FileUtil.h"
#include "platform/core/Text.h"

using platform::Bundle;
using platform::Image;

namespace {

constexpr std::string_view kImageFolder = "image";
constexpr std::string_view kFallbackBundle = "qmx";

struct ImageName {
  std::string base;
  std::string ext;
};

ImageName splitName(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string(name), "png"};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

// N, N@2x, N.9, N.9@2x of the skin name, then of the plain base when a skin is set.
std::vector<std::string> candidateNames(const std::string& base, int skin) {
  std::vector<std::string> names;
  const auto addVariants = [&names](const std::string& n) {
    names.push_back(n);
    names.push_back(n + "@2x");
    names.push_back(n + ".9");
    names.push_back(n + ".9@2x");
  };
  if (skin >= 1) {
    addVariants(platform::format("%@_%d", base, skin));
    addVariants(base);
  } else {
    addVariants(base);
  }
  return names;
}

std::optional<std::string> firstPathIn(const Bundle& bundle, const std::vector<std::string>& names,
                                       std::string_view ext) {
  for (const std::string& candidate : names) {
    std::string path = bundle.pathForResource(candidate, ext, kImageFolder);
    if (!path.empty()) return path;
  }
  return std::nullopt;
}

// The search folders in order; missing ones are left out.
std::vector<std::shared_ptr<Bundle>> searchBundles() {
  std::vector<std::shared_ptr<Bundle>> bundles;
  const std::string bundleName = g_nsBundlename.get();
  if (auto downloaded = GetDocumentPath(platform::format("%@.bundle", bundleName), false)) {
    if (auto bundle = Bundle::atPath(*downloaded)) bundles.push_back(std::move(bundle));
  }
  const std::shared_ptr<Bundle> main = Bundle::main();
  if (auto resources = main->bundleWithName(bundleName, "bundle")) bundles.push_back(std::move(resources));
  if (auto fallback = main->bundleWithName(kFallbackBundle, "bundle")) bundles.push_back(std::move(fallback));
  return bundles;
}

// The platform's named lookup: the first candidate without extension, the others with it.
std::shared_ptr<const Image> namedImage(const std::vector<std::string>& names, const std::string& ext) {
  for (size_t i = 0; i < names.size(); ++i) {
    const bool firstOfFamily = i % 4 == 0;
    const std::string name = firstOfFamily ? names[i] : platform::format("%@.%@", names[i], ext);
    if (auto image = Image::named(name)) return image;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const Image> imageQmxNamed(std::string_view name) { return imageQmxNamed(name, ""); }

std::shared_ptr<const Image> imageQmxNamed(std::string_view name, std::string_view add) {
  if (name.empty()) return nullptr;
  ImageName parts = splitName(name);
  parts.base += add;
  // Every candidate only adds a suffix without "/" to the base, so checking the base with
  // its extension covers them all.
  if (!platform::FileUtil::isSafeRelativePath(parts.base + "." + parts.ext)) return nullptr;

  const std::vector<std::string> names = candidateNames(parts.base, g_nSkinType.load());
  for (const auto& bundle : searchBundles()) {
    const std::optional<std::string> path = firstPathIn(*bundle, names, parts.ext);
    if (!path) continue;
    if (path->find(parts.base) != std::string::npos) {
      if (auto image = Image::fromFile(*path)) return image;
    }
    break;  // the first folder that holds a candidate decides
  }
  return namedImage(names, parts.ext);
}

std::optional<std::string> qmxImagePath(std::string_view bundlePath, std::string_view name, std::string_view type) {
  if (!platform::FileUtil::isSafeRelativePath(platform::format("%@.%@", name, type))) return std::nullopt;
  const std::shared_ptr<Bundle> bundle = Bundle::atPath(std::string(bundlePath));
  if (!bundle) return std::nullopt;
  return firstPathIn(*bundle, candidateNames(std::string(name), g_nSkinType.load()), type);
}

std::shared_ptr<Image> qmxCreateImageWithColor(const platform::Color& color) {
  return Image::withColor(color, {1, 1}, 1);
}
