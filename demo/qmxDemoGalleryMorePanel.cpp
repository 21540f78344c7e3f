// Gallery entries of the more panel and function-icon grid.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addMorePanelEntries(std::vector<Entry>& entries) { (void)entries; }
