// Gallery entries of the bottom page bar and self-drawn tab bar.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addPageBarEntries(std::vector<Entry>& entries) { (void)entries; }
