// Gallery entries of the title bars by type, the tablet title bar and the configured title bar.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addTitleBarEntries(std::vector<Entry>& entries) { (void)entries; }
