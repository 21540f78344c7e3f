// qmx-artwork FOLDER [NAME...]: draws the demo bundle's images (all, or the named ones)
// into FOLDER as NAME@2x.png. Run it on demo/bundle/qmx_iphone.bundle/image and commit the
// pictures; the build never runs it.

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "tools/artwork/Artwork.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [NAME...]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::set<std::string> wanted(argv + 2, argv + argc);
  std::set<std::string> seen;
  int written = 0;
  for (const auto& d : artwork::registry()) {
    if (!seen.insert(d.name).second) {
      std::fprintf(stderr, "%s is drawn twice\n", d.name.c_str());
      return 1;
    }
    if (!wanted.empty() && !wanted.count(d.name)) continue;
    const int w = static_cast<int>(std::lround(d.width * 2));
    const int h = static_cast<int>(std::lround(d.height * 2));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    d.draw(cr);
    cairo_destroy(cr);
    const std::string path = folder + "/" + d.name + "@2x.png";
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d pictures written to %s\n", written, folder.c_str());
  // Leave nothing for a leak checker to report.
  cairo_debug_reset_static_data();
  FcFini();
  return 0;
}
