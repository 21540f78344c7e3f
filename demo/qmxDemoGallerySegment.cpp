// Gallery entries of the segment view, section header, tag strip and function bar.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addSegmentEntries(std::vector<Entry>& entries) { (void)entries; }
