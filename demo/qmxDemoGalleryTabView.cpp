// Gallery entries of the closable tab view and progress overlay.

#include <vector>

#include "demo/qmxDemoGallery.h"

void qmxDemoGallery::addTabViewEntries(std::vector<Entry>& entries) { (void)entries; }
