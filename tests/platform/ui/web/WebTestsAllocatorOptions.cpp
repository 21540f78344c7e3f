// The address sanitizer's settings for the web view's test program, read before main; a
// setting given in ASAN_OPTIONS still wins.
//
// The sanitizer holds freed blocks back before their memory is used again, 256 MB of them
// by default, and a page's memory budget is measured in resident memory. The layout of a
// large page frees millions of small blocks (the layout library styles each element with
// short-lived strings): all of them were held back, charged to the page as its own growth,
// and each new block came from memory never touched before, which made up most of the
// layout's time. With 4 MB held back, a block used after it was freed is still reported
// while that much has been freed since; every check stays on, and a page's growth under the
// sanitizer is near what the app's build measures, so the defaults hold here as they are.
// New blocks are not filled with a marking byte first (a tenth of that layout's time): the
// fill reports nothing itself.

#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used, visibility("default"), no_sanitize("address"))) const char* __asan_default_options() {
  return "quarantine_size_mb=4:max_malloc_fill_size=0";
}
#endif
