// Gallery entries of the toggle switch, slide switch, two-label segment and switch title bar.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addSwitchEntries(std::vector<Entry>& entries) { (void)entries; }
